# The browser page: build/web/play/{index.html,tilvo.js,tilvo.wasm,tilvo.data}, a folder of its own so
# that serving it serves nothing of the build beside it. The data file holds the
# built-in content and the interface's fonts, cut down to the characters the game writes; the
# content comes from the host build's tools (TILVO_HOST_BUILD, built by `make web` first), since
# the content tools are desktop programs.
set(TILVO_HOST_BUILD "${PROJECT_SOURCE_DIR}/build/dev" CACHE PATH "Desktop build whose tools made the game's content")
set(TILVO_WEB_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Folder of the interface's fonts (fonts-dejavu-core)")
# Latin scripts, punctuation, currency, arrows, shapes and the symbols the interface draws.
set(TILVO_WEB_FONT_UNICODES "U+0020-007E,U+00A0-024F,U+2000-206F,U+20A0-20CF,U+2100-215F,U+2190-21FF,U+2200-22FF,U+2300-23FF,U+25A0-25FF,U+2600-27BF"
    CACHE STRING "Characters the fonts of the browser build keep")
# The packages whose code or files the page carries, for the about screen's licence list.
set(TILVO_WEB_LICENCE_PACKAGES
    libsdl2-2.0-0=game libsdl2-image-2.0-0=game libsdl2-ttf-2.0-0=game libsdl2-mixer-2.0-0=game libfreetype6=game
    libssl3=game libstb0=game emscripten=game libfmt-dev=game nlohmann-json3-dev=game libglm-dev=game
    fonts-noto-color-emoji=game fonts-dejavu-core=game
    CACHE STRING "Packages the browser build carries (PACKAGE=USE)")
# fontTools' subsetter (python3-fonttools); without it the fonts go in whole.
find_program(TILVO_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)  # Debian's, which has the package
find_program(TILVO_PYTHON3 python3)
# pngquant: the built-in pictures with a palette of their own, a third of their size, for the page only.
find_program(TILVO_PNGQUANT pngquant)
if(NOT TILVO_PNGQUANT)
  message(STATUS "The page's pictures go in at full size: pngquant is missing")
endif()
execute_process(COMMAND ${TILVO_PYTHON3} -c "import fontTools.subset" RESULT_VARIABLE no_subsetter OUTPUT_QUIET ERROR_QUIET)
if(no_subsetter)
  message(STATUS "The page's fonts go in whole: python3-fonttools is missing")
endif()

set(host_content ${TILVO_HOST_BUILD}/content)
set(host_licences ${TILVO_HOST_BUILD}/tools/licences/tilvo-licences)
set(stage ${CMAKE_CURRENT_BINARY_DIR}/page-data)
set(stamp ${stage}/.staged)
set(licence_arguments "")
foreach(package ${TILVO_WEB_LICENCE_PACKAGES})
  list(APPEND licence_arguments --package ${package})
endforeach()
set(picture_commands "")
if(TILVO_PNGQUANT)
  set(picture_commands COMMAND find ${stage}/content/themes -name *.png -exec ${TILVO_PNGQUANT} --quality=0-95 --speed 1 --force --ext .png {} +)
endif()
set(font_commands "")
foreach(font DejaVuSans DejaVuSans-Bold)
  if(NOT no_subsetter)
    list(APPEND font_commands COMMAND ${TILVO_PYTHON3} -m fontTools.subset ${TILVO_WEB_FONT_DIR}/${font}.ttf --unicodes=${TILVO_WEB_FONT_UNICODES}
         --layout-features=* --output-file=${stage}/fonts/${font}.ttf)
  else()
    list(APPEND font_commands COMMAND ${CMAKE_COMMAND} -E copy ${TILVO_WEB_FONT_DIR}/${font}.ttf ${stage}/fonts/${font}.ttf)
  endif()
endforeach()
add_custom_command(OUTPUT ${stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/content/themes ${stage}/content/licences ${stage}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${host_content}/themes/builtin ${stage}/content/themes/builtin
  COMMAND ${CMAKE_COMMAND} -E copy ${host_content}/themes/emoji-font-copyright.txt ${stage}/content/themes/
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${host_content}/icons ${stage}/content/icons
  ${picture_commands}
  COMMAND ${host_licences} --out ${stage}/content/licences/licences.json ${licence_arguments}
  ${font_commands}
  COMMAND ${CMAKE_COMMAND} -E copy ${TILVO_WEB_FONT_DIR}/../../../doc/fonts-dejavu-core/copyright ${stage}/fonts/DejaVu-copyright.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS ${host_content}/themes/.built ${host_licences}
  COMMENT "Gathering the page's content and fonts"
  VERBATIM)
add_custom_target(tilvo_page_data DEPENDS ${stamp})
add_dependencies(tilvo tilvo_page_data)

set_target_properties(tilvo PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/play
                      LINK_DEPENDS "${stamp};${CMAKE_CURRENT_SOURCE_DIR}/web/page.js")
target_link_options(tilvo PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[\"cwrap\",\"UTF8ToString\"]"
  "SHELL:--pre-js ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js"
  "SHELL:--preload-file ${stage}/content@/content" "SHELL:--preload-file ${stage}/fonts@/fonts")
add_custom_command(TARGET tilvo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${PROJECT_BINARY_DIR}/play/index.html
  VERBATIM)
