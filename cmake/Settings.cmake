# Settings of the build. Each has a development default and can be overridden at run time
# (see README.md, "Settings"); the secret ones are never logged.
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseSettings.cmake)
set(TILVO_BACKEND_URL "" CACHE STRING "Base URL of the game's backend service (empty: \$TILVO_BACKEND_URL, else http://127.0.0.1:8787)")
set(TILVO_DOWNLOAD_HOST "" CACHE STRING "Host that serves theme asset groups and downloads (empty: \$TILVO_DOWNLOAD_HOST, else http://127.0.0.1:8787)")
set(TILVO_CONFIG_URL "" CACHE STRING "Remote-configuration document URL (empty: the backend's /config)")
set(TILVO_ANALYTICS_ENDPOINT "" CACHE STRING "Analytics endpoint (empty: download host + /downloads/images/pixel.png)")
set(TILVO_PROBE_URL "" CACHE STRING "URL probed to tell whether the network is reachable (empty: backend /health)")
# A release build sets its own 32 hex digits; empty takes $TILVO_SAVE_KEY, else the development key.
set(TILVO_SAVE_KEY "" CACHE STRING "AES-128 key of the save files, 32 hex digits (empty: \$TILVO_SAVE_KEY, else the development key)")
set(TILVO_LOCAL_SETTINGS "")
tilvo_take_setting(TILVO_BACKEND_URL "http://127.0.0.1:8787")
tilvo_take_setting(TILVO_DOWNLOAD_HOST "http://127.0.0.1:8787")
tilvo_take_setting(TILVO_SAVE_KEY "7d1a4c0e9b3f5a2d8c6e0f1b2a3d4c5e")

# Social sign-in. The Facebook app id and the provider addresses are public values; the
# development defaults leave Facebook unconfigured (an empty app id turns its sign-in off), so a
# release build sets TILVO_FB_APP_ID, and on phones TILVO_GOOGLE_WEB_CLIENT_ID and TILVO_APPLE_SERVICE_ID.
set(TILVO_FB_APP_ID "" CACHE STRING "Facebook app id (empty: Facebook sign-in is off)")
set(TILVO_FB_AUTH_URL "https://www.facebook.com/v19.0/dialog/oauth" CACHE STRING "Facebook authorisation page")
set(TILVO_FB_TOKEN_URL "https://graph.facebook.com/v19.0/oauth/access_token" CACHE STRING "Facebook token endpoint (authorisation code to access token)")
set(TILVO_FB_GRAPH_URL "https://graph.facebook.com" CACHE STRING "Facebook Graph API base URL (profile requests and pictures)")
set(TILVO_GOOGLE_WEB_CLIENT_ID "" CACHE STRING "OAuth web client id of the game's Google project (never logged)")
set(TILVO_APPLE_SERVICE_ID "" CACHE STRING "Sign in with Apple service id")

if(NOT TILVO_SAVE_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "TILVO_SAVE_KEY must be 32 hex digits")
endif()
string(LENGTH "${TILVO_SAVE_KEY}" _tilvo_key_length)
if(NOT _tilvo_key_length EQUAL 32)
  message(FATAL_ERROR "TILVO_SAVE_KEY must be 32 hex digits")
endif()
if(TILVO_CONFIG_URL STREQUAL "")
  set(TILVO_CONFIG_URL_EFFECTIVE "${TILVO_BACKEND_URL}/config")
else()
  set(TILVO_CONFIG_URL_EFFECTIVE "${TILVO_CONFIG_URL}")
endif()
if(TILVO_ANALYTICS_ENDPOINT STREQUAL "")
  set(TILVO_ANALYTICS_ENDPOINT_EFFECTIVE "${TILVO_DOWNLOAD_HOST}/downloads/images/pixel.png")
else()
  set(TILVO_ANALYTICS_ENDPOINT_EFFECTIVE "${TILVO_ANALYTICS_ENDPOINT}")
endif()
if(TILVO_PROBE_URL STREQUAL "")
  set(TILVO_PROBE_URL_EFFECTIVE "${TILVO_BACKEND_URL}/health")
else()
  set(TILVO_PROBE_URL_EFFECTIVE "${TILVO_PROBE_URL}")
endif()
# The developer shortcut keys auto-play games; a player's build must not have them.
option(TILVO_DEVELOPER_SHORTCUTS "Developer shortcut keys (auto-play, end game, force save, tutorial)" OFF)
if(TILVO_DEVELOPER_SHORTCUTS)
  set(TILVO_DEVELOPER_SHORTCUTS_VALUE true)
else()
  set(TILVO_DEVELOPER_SHORTCUTS_VALUE false)
endif()
tilvo_package_version(TILVO_PACKAGE_VERSION ${PROJECT_VERSION} ${TILVO_DEVELOPER_SHORTCUTS} ${TILVO_LOCAL_SETTINGS})
if(TILVO_LOCAL_SETTINGS)
  string(REPLACE ";" ", " _tilvo_local "${TILVO_LOCAL_SETTINGS}")
  set(_tilvo_note "Local build (version ${TILVO_PACKAGE_VERSION}): ${_tilvo_local} keep their development values; a release sets them as cache variables or in the environment")
  # A build meant for players must not pass for a release unnoticed; a development build is local by design.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    message(STATUS "${_tilvo_note}")
  else()
    message(WARNING "${_tilvo_note}")
  endif()
endif()
# A development build (the Debug type of the dev preset) may talk plain http to a backend on this
# machine; every other build takes only https endpoints from the remote configuration.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(TILVO_DEVELOPMENT_BUILD_VALUE true)
else()
  set(TILVO_DEVELOPMENT_BUILD_VALUE false)
endif()
# Built game content (theme asset groups) lands here; the game reads it unless told otherwise.
set(TILVO_CONTENT_BUILD_DIR ${PROJECT_BINARY_DIR}/content)
# The installed tree keeps the game's files at <prefix>/share/tilvo, found from <prefix>/bin; the
# build tree's binary (src/app) finds the built content beside it. Both relative, so neither the
# build folder nor the prefix is written into the binary.
# The game and its save tool go where Debian puts games, <prefix>/games.
include(GNUInstallDirs)
set(TILVO_GAME_BINDIR games CACHE STRING "Folder under the prefix for the game's binaries")
file(RELATIVE_PATH TILVO_INSTALLED_DATA_FROM_BINARY /tilvo-prefix/${TILVO_GAME_BINDIR} /tilvo-prefix/${CMAKE_INSTALL_DATADIR}/tilvo)
file(RELATIVE_PATH TILVO_BUILD_CONTENT_FROM_BINARY ${PROJECT_BINARY_DIR}/src/app ${TILVO_CONTENT_BUILD_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${PROJECT_BINARY_DIR}/generated/BuildSettings.h @ONLY)
