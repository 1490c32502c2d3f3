# The settings a release must give itself: the backend's address, the download host and the save
# key. Each is taken from its cache variable when set, else from the environment at configure time
# (TILVO_SAVE_KEY=... cmake --preset release), else it keeps its development value; a build that
# keeps any development value is a local one, and its package version says so. Only the names of
# the local settings are ever printed: the key is a secret.

# tilvo_take_setting(NAME DEVELOPMENT_VALUE): sets NAME (a normal variable, over the cache entry)
# to the value it takes, and adds NAME to TILVO_LOCAL_SETTINGS when that is the development value.
macro(tilvo_take_setting name development)
  if(NOT "${${name}}" STREQUAL "" AND NOT "${${name}}" STREQUAL "${development}")
    set(_tilvo_value "${${name}}")
  elseif(NOT "$ENV{${name}}" STREQUAL "")
    set(_tilvo_value "$ENV{${name}}")
  else()
    set(_tilvo_value "${development}")
  endif()
  set(${name} "${_tilvo_value}")
  if(_tilvo_value STREQUAL "${development}")
    list(APPEND TILVO_LOCAL_SETTINGS ${name})
  endif()
  unset(_tilvo_value)
endmacro()

# tilvo_package_version(OUT BASE DEVELOPER_SHORTCUTS LOCAL_SETTINGS...): BASE for a release;
# BASE~developer for a build with the developer shortcuts, which can auto-play onto the
# leaderboards; BASE~local for one with development settings. Both sort below the release.
function(tilvo_package_version out base shortcuts)
  if(shortcuts)
    set(${out} "${base}~developer" PARENT_SCOPE)
  elseif(ARGN)
    set(${out} "${base}~local" PARENT_SCOPE)
  else()
    set(${out} "${base}" PARENT_SCOPE)
  endif()
endfunction()
