# The browser build's own versions of the build helpers: the unit tests that need neither a
# network, a window nor threads are built as wasm and run under node (label wasm); fuzz targets
# and benchmarks are desktop work.
find_program(TILVO_NODE node)
add_custom_target(tilvo_wasm_tests)  # every test binary of the label wasm

function(tilvo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT "engine" IN_LIST ARG_LABELS AND NOT "persistence" IN_LIST ARG_LABELS)
    return()
  endif()
  foreach(dep ${ARG_DEPS})
    if(NOT TARGET ${dep})
      return()  # stands on something the browser build leaves out (the server, its test support)
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tilvo_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TILVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # The host's files as they are (test data, temporary folders), and room for the big fixtures.
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
  if("${name}" STREQUAL "persistence_tests")
    target_link_options(${name} PRIVATE -sERROR_ON_UNDEFINED_SYMBOLS=0)  # inotify, for cases left out
  endif()
  add_dependencies(tilvo_wasm_tests ${name})
  # node's own fetch would stand in for the one emscripten's runtime expects to find missing.
  set(filter "")
  if(TILVO_WASM_LEFT_OUT_${name})
    set(filter "--gtest_filter=-${TILVO_WASM_LEFT_OUT_${name}}")
  endif()
  add_test(NAME ${name} COMMAND ${TILVO_NODE} --no-experimental-fetch $<TARGET_FILE:${name}> ${filter})
  set_tests_properties(${name} PROPERTIES LABELS "wasm;${ARG_LABELS}" TIMEOUT 300)
endfunction()

# Cases that stand on what node's wasm runtime does not offer are left out of the wasm runs (the
# desktop runs them): counting a folder's file replacements (inotify), a file-size limit
# (setrlimit), a FIFO in place of a save (opening it blocks node's one thread), capturing stderr
# by its descriptor, and glibc's wording of an error (musl says "I/O error").
set(TILVO_WASM_LEFT_OUT_engine_core_tests "Log.TheStderrLevelHoldsBackTheLessSevereLines")
set(TILVO_WASM_LEFT_OUT_engine_serialization_tests "AtomicFileTest.AFailedWriteLeavesTheOldFileLoadable")
set(TILVO_WASM_LEFT_OUT_persistence_tests
    "SaveManagerTest.ATreeIsWrittenOnlyWhenItsFileDoesNotHoldItAlready:SaveManagerTest.SavesAskedForInAFrameAreWrittenOnceBeforeItEnds:SaveHardening.AFifoOrAnOversizedFileInPlaceOfASaveIsRefusedWithoutHanging:SaveFiles.AFailedWriteLeavesThePreviousSaveLoadable")

# The test folders whose tests stand on the engine and the saves alone.
function(tilvo_add_wasm_tests)
  foreach(folder engine serialization persistence fx gestures input physics tween)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/${folder} ${PROJECT_BINARY_DIR}/tests/${folder})
  endforeach()
  if(TARGET persistence_save_probe)
    set_target_properties(persistence_save_probe PROPERTIES EXCLUDE_FROM_ALL ON)  # drives the desktop game
  endif()
endfunction()

function(tilvo_bench)
endfunction()

function(tilvo_fuzz_smoke)
endfunction()

# Standard headers emscripten's older libc++ lacks parts of, ahead of its own (cmake/web/include).
target_include_directories(tilvo_options SYSTEM BEFORE INTERFACE ${PROJECT_SOURCE_DIR}/cmake/web/include)
