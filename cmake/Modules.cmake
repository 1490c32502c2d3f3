# Build helpers shared by every folder.

add_library(tilvo_options INTERFACE)
target_compile_options(tilvo_options INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O2 and above reports a false -Wrestrict in libstdc++'s "literal" + std::string&&
# (GCC bug 105329), which would bury real warnings in every release build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tilvo_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()
if(TILVO_WERROR)
  target_compile_options(tilvo_options INTERFACE -Werror)
endif()
if(TILVO_ASAN)
  target_compile_options(tilvo_options INTERFACE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(tilvo_options INTERFACE -fsanitize=address)
endif()
if(TILVO_UBSAN)
  target_compile_options(tilvo_options INTERFACE -fsanitize=undefined -fno-sanitize-recover=undefined)
  target_link_options(tilvo_options INTERFACE -fsanitize=undefined)
endif()
target_include_directories(tilvo_options INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)

function(tilvo_add_subdirectories root)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${root}/*)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(child_name ${child} NAME)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT child_name IN_LIST TILVO_SKIP)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Sources under a web/ folder are the browser build's versions of the file of the same name one
# folder up: the browser build takes them in its place, every other build leaves them out.
function(tilvo_platform_sources var dir)
  set(picked "")
  foreach(file ${${var}})
    get_filename_component(name ${file} NAME)
    get_filename_component(parent ${file} DIRECTORY)
    get_filename_component(parent_name ${parent} NAME)
    if(parent_name STREQUAL "web")
      if(EMSCRIPTEN)
        list(APPEND picked ${file})
      endif()
    elseif(NOT EMSCRIPTEN OR NOT EXISTS ${parent}/web/${name})
      list(APPEND picked ${file})
    endif()
  endforeach()
  set(${var} ${picked} PARENT_SCOPE)
endfunction()

# tilvo_engine_module(NAME DEPS ...): a static library tilvo_engine_NAME from src/engine/NAME/*.cpp.
# The layer library tilvo_engine links every module.
add_library(tilvo_engine INTERFACE)
function(tilvo_engine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tilvo_platform_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(tilvo_engine_${name} STATIC ${sources})
  target_link_libraries(tilvo_engine_${name} PUBLIC tilvo_options ${ARG_DEPS})
  target_link_libraries(tilvo_engine INTERFACE tilvo_engine_${name})
  tilvo_layer(tilvo_engine_${name} engine/${name})
endfunction()

# tilvo_game_module(NAME DEPS ...): a static library tilvo_game_NAME from src/NAME/*.cpp (an interface
# library for a folder of headers only). DEPS name the floors below it, engine modules and other game
# folders; an include of a folder not reachable through DEPS fails the build (tilvo_check_layers).
# The game library tilvo_game links every folder.
add_library(tilvo_game INTERFACE)
function(tilvo_game_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tilvo_platform_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  if(sources)
    add_library(tilvo_game_${name} STATIC ${sources})
    target_link_libraries(tilvo_game_${name} PUBLIC tilvo_options ${ARG_DEPS})
  else()
    add_library(tilvo_game_${name} INTERFACE)
    target_link_libraries(tilvo_game_${name} INTERFACE tilvo_options ${ARG_DEPS})
  endif()
  target_link_libraries(tilvo_game INTERFACE tilvo_game_${name})
  tilvo_layer(tilvo_game_${name} ${name})
endfunction()

# tilvo_layer(TARGET FOLDER): TARGET is built from src/FOLDER; its includes are checked at build time.
set_property(GLOBAL PROPERTY TILVO_LAYERS "")
function(tilvo_layer target folder)
  set_property(TARGET ${target} PROPERTY TILVO_FOLDER ${folder})
  set_property(TARGET ${target} PROPERTY TILVO_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY TILVO_LAYERS ${target})
endfunction()

# The folders a target may include: its own and those of everything it links, transitively.
function(_tilvo_reachable_folders target out)
  set(seen "")
  set(queue ${target})
  set(folders "")
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(folder ${current} TILVO_FOLDER)
    if(folder)
      list(APPEND folders ${folder})
    endif()
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
    get_target_property(interface_links ${current} INTERFACE_LINK_LIBRARIES)
    if(interface_links)
      list(APPEND queue ${interface_links})
    endif()
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Called once every folder is added: each layer gets a build step that fails on an include that
# reaches a folder the layer does not link, so a dependency that runs back up cannot creep in.
function(tilvo_check_layers)
  get_property(layers GLOBAL PROPERTY TILVO_LAYERS)
  foreach(target ${layers})
    get_target_property(folder ${target} TILVO_FOLDER)
    get_target_property(dir ${target} TILVO_SOURCE_DIR)
    _tilvo_reachable_folders(${target} allowed)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(stamp ${CMAKE_BINARY_DIR}/layers/${target}.checked)
    add_custom_command(OUTPUT ${stamp}
                       COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DALLOWED=${allowed}" -DLAYER=${folder} -DSTAMP=${stamp}
                               -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
                       DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
                       COMMENT "Checking the includes of ${folder}"
                       VERBATIM)
    add_custom_target(${target}_includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}_includes)
  endforeach()
endfunction()

# tilvo_test(NAME SOURCES ... DEPS ... [LABELS ...]): a GoogleTest binary whose cases ctest lists one by one.
include(GoogleTest)
function(tilvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tilvo_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TILVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# tilvo_bench(NAME SOURCES ... DEPS ...): a Google Benchmark binary that `make bench` runs.
set_property(GLOBAL PROPERTY TILVO_BENCHES "")
function(tilvo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tilvo_options ${ARG_DEPS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY TILVO_BENCHES ${name})
endfunction()

# tilvo_fuzz_smoke(NAME TARGET SOURCES ... [INCLUDES ...] [LIBS ...] [SEEDS ...] RUNS N LABELS ...):
# the build makes the libFuzzer target with clang (whatever compiler builds the rest), and a
# test runs it a fixed number of times from a fixed seed. Without clang's libFuzzer the test
# reports the missing tool (a failure where CI=true).
function(_tilvo_probe_libfuzzer result)
  if(DEFINED CACHE{TILVO_LIBFUZZER_CLANG})
    set(${result} "${TILVO_LIBFUZZER_CLANG}" PARENT_SCOPE)
    return()
  endif()
  find_program(clang_for_fuzz NAMES clang++ clang++-14)
  set(found "")
  if(clang_for_fuzz)
    set(probe ${CMAKE_BINARY_DIR}/fuzz-probe)
    file(WRITE ${probe}.cpp "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n")
    execute_process(COMMAND ${clang_for_fuzz} -fsanitize=fuzzer ${probe}.cpp -o ${probe}
                    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
      set(found ${clang_for_fuzz})
    endif()
  endif()
  if(NOT found)
    message(STATUS "Fuzz smoke targets not built: no clang++ with a libFuzzer runtime")
  endif()
  set(TILVO_LIBFUZZER_CLANG "${found}" CACHE INTERNAL "clang++ that links -fsanitize=fuzzer, empty when none")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

function(tilvo_fuzz_smoke name)
  cmake_parse_arguments(ARG "" "TARGET;RUNS" "SOURCES;INCLUDES;LIBS;SEEDS;WATCH;LABELS" ${ARGN})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(binary ${work}/${ARG_TARGET})
  _tilvo_probe_libfuzzer(clang)
  if(clang)
    set(watched "")
    foreach(dir ${ARG_WATCH})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
      list(APPEND watched ${found})
    endforeach()
    list(JOIN ARG_SOURCES " " sources)
    list(JOIN ARG_INCLUDES " " includes)
    list(JOIN ARG_LIBS " " libs)
    add_custom_command(OUTPUT ${binary}
                       COMMAND ${CMAKE_COMMAND} -E env "FUZZ_SOURCES=${sources}" "FUZZ_INCLUDES=${includes}" "FUZZ_LIBS=${libs}"
                               sh ${PROJECT_SOURCE_DIR}/scripts/fuzz-build ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated ${binary}
                       DEPENDS ${watched} ${PROJECT_SOURCE_DIR}/scripts/fuzz-build ${PROJECT_BINARY_DIR}/generated/BuildSettings.h
                       COMMENT "Building the fuzz target ${ARG_TARGET} with clang"
                       VERBATIM)
    add_custom_target(${name}_target ALL DEPENDS ${binary})
  endif()
  set(seeds "")
  foreach(pattern ${ARG_SEEDS})
    file(GLOB found ${PROJECT_SOURCE_DIR}/${pattern})
    list(APPEND seeds ${found})
  endforeach()
  add_test(NAME ${name} COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fuzz-smoke ${binary} ${work} ${ARG_RUNS} ${seeds})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" SKIP_RETURN_CODE 77 TIMEOUT 120)
endfunction()
