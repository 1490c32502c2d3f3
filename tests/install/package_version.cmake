# cmake -P: the package version follows the release settings (cmake/ReleaseSettings.cmake). Each
# case gives some settings as cache values or in the environment and names the version and the
# local settings it must come to.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ReleaseSettings.cmake)
set(release_key 00112233445566778899aabbccddeeff)
set(development_key 7d1a4c0e9b3f5a2d8c6e0f1b2a3d4c5e)
# name | shortcuts | cached backend, host, key ("-" none) | environment backend, host, key | version | local settings
set(cases
  "nothing given|OFF|-|-|-|-|-|-|0.1.0~local|TILVO_BACKEND_URL,TILVO_DOWNLOAD_HOST,TILVO_SAVE_KEY"
  "all cached|OFF|https://api.example.org|https://cdn.example.org|${release_key}|-|-|-|0.1.0|"
  "all in the environment|OFF|-|-|-|https://api.example.org|https://cdn.example.org|${release_key}|0.1.0|"
  "the key missing|OFF|https://api.example.org|-|-|-|https://cdn.example.org|-|0.1.0~local|TILVO_SAVE_KEY"
  "the development key given|OFF|https://api.example.org|https://cdn.example.org|${development_key}|-|-|-|0.1.0~local|TILVO_SAVE_KEY"
  "the cache wins over the environment|OFF|https://api.example.org|https://cdn.example.org|${release_key}|http://127.0.0.1:8787|-|-|0.1.0|"
  "a cached development value gives way to the environment|OFF|http://127.0.0.1:8787|http://127.0.0.1:8787|${development_key}|https://api.example.org|https://cdn.example.org|${release_key}|0.1.0|"
  "developer shortcuts|ON|https://api.example.org|https://cdn.example.org|${release_key}|-|-|-|0.1.0~developer|"
  "developer shortcuts and local settings|ON|-|-|-|-|-|-|0.1.0~developer|TILVO_BACKEND_URL,TILVO_DOWNLOAD_HOST,TILVO_SAVE_KEY")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 shortcuts)
  list(GET fields 8 expected_version)
  list(LENGTH fields count)
  set(expected_local "")
  if(count GREATER 9)
    list(GET fields 9 expected_local)
  endif()
  set(index 2)
  foreach(setting TILVO_BACKEND_URL TILVO_DOWNLOAD_HOST TILVO_SAVE_KEY)
    list(GET fields ${index} cached)
    math(EXPR env_index "${index} + 3")
    list(GET fields ${env_index} environment)
    if(cached STREQUAL "-")
      set(${setting} "")
    else()
      set(${setting} "${cached}")
    endif()
    if(environment STREQUAL "-")
      unset(ENV{${setting}})
    else()
      set(ENV{${setting}} "${environment}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(TILVO_LOCAL_SETTINGS "")
  tilvo_take_setting(TILVO_BACKEND_URL "http://127.0.0.1:8787")
  tilvo_take_setting(TILVO_DOWNLOAD_HOST "http://127.0.0.1:8787")
  tilvo_take_setting(TILVO_SAVE_KEY "${development_key}")
  tilvo_package_version(version 0.1.0 ${shortcuts} ${TILVO_LOCAL_SETTINGS})
  string(REPLACE ";" "," local "${TILVO_LOCAL_SETTINGS}")
  if(NOT version STREQUAL expected_version OR NOT local STREQUAL expected_local)
    message("FAIL ${name}: version ${version}, local settings \"${local}\"; expected ${expected_version}, \"${expected_local}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} cases failed")
endif()
list(LENGTH cases total)
message("package version: ${total} cases follow their settings")
