# The browser build's libraries: SDL2 and its family, FreeType and libcrypto built with emscripten
# from Debian's sources by scripts/build-web-deps into TILVO_WEB_DEPS; the header-only ones from
# Debian's packages, seen through that folder so the host's /usr/include stays out of the build.
# The targets keep the desktop's names, so every folder's CMakeLists.txt reads the same.
set(TILVO_WEB_DEPS "$ENV{HOME}/.cache/tilvo/web-deps" CACHE PATH "Libraries built by scripts/build-web-deps")
set(web_prefix ${TILVO_WEB_DEPS}/prefix)
if(NOT EXISTS ${web_prefix}/lib/libSDL2.a OR NOT EXISTS ${web_prefix}/lib/libcrypto.a)
  message(FATAL_ERROR "No browser libraries in ${TILVO_WEB_DEPS}: run scripts/build-web-deps first (make web does)")
endif()
# The game and its JSON reader catch exceptions: the runtime's exception support, which Debian's
# emscripten ships built (its libc++ has no variant for wasm's own exceptions).
string(APPEND CMAKE_CXX_FLAGS " -fexceptions")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -fexceptions")
# emscripten's JavaScript tools look for acorn and the rest where Debian installs them.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

function(tilvo_web_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  if(ARG_LIBS)
    list(TRANSFORM ARG_LIBS PREPEND ${web_prefix}/lib/)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${ARG_LIBS})
  endif()
  # Before the sysroot: its SDL 1.2 headers would otherwise answer <SDL.h>.
  set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${ARG_INCLUDES})
  if(ARG_DEFINES)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${ARG_DEFINES})
  endif()
  if(ARG_OPTIONS)
    set_property(TARGET ${name} PROPERTY INTERFACE_LINK_OPTIONS ${ARG_OPTIONS})
  endif()
endfunction()

tilvo_web_library(SDL2::SDL2 LIBS libSDL2.a INCLUDES ${web_prefix}/include/SDL2
  # SDL's audio on Web Audio calls these from JavaScript.
  OPTIONS -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/cmake/web/audio-library-funcs.json)
tilvo_web_library(PkgConfig::SDL2_IMAGE LIBS libSDL2_image.a INCLUDES ${web_prefix}/include/SDL2)
tilvo_web_library(PkgConfig::SDL2_TTF LIBS libSDL2_ttf.a libfreetype.a INCLUDES ${web_prefix}/include/SDL2)
tilvo_web_library(PkgConfig::SDL2_MIXER LIBS libSDL2_mixer.a INCLUDES ${web_prefix}/include/SDL2)
tilvo_web_library(OpenSSL::Crypto LIBS libcrypto.a INCLUDES ${web_prefix}/include)
tilvo_web_library(fmt::fmt INCLUDES ${web_prefix}/include DEFINES FMT_HEADER_ONLY)
tilvo_web_library(nlohmann_json::nlohmann_json INCLUDES ${web_prefix}/include)
tilvo_web_library(glm::glm INCLUDES ${web_prefix}/include)
# GL is WebGL 2 through emscripten's GLES3 headers; the window's epoxy header is answered by one of ours.
tilvo_web_library(PkgConfig::EPOXY INCLUDES ${PROJECT_SOURCE_DIR}/cmake/web/include OPTIONS -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2)
# No threads in the browser build (no SharedArrayBuffer); web requests go through the browser's fetch.
tilvo_web_library(Threads::Threads)
tilvo_web_library(CURL::libcurl OPTIONS -sFETCH=1)
tilvo_web_library(X11::X11)

# GoogleTest from Debian's source package, for the unit tests that run as wasm under node.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gmock gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endif()
