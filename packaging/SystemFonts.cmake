# Run by CPack once the packages' files are staged (CPACK_PRE_BUILD_SCRIPTS): the game's package
# links its fonts to the files of fonts-dejavu-core, which it depends on, instead of carrying
# copies, and leaves out their notice, which that package's own copyright holds. The tree that
# `cmake --install` lays out keeps its copies, since it may go where no such package is.
foreach(entry IN LISTS CPACK_TILVO_FONT_LINKS)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 font)
  list(GET pair 1 target)
  file(GLOB staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/${font}")
  foreach(file IN LISTS staged)
    file(REMOVE "${file}")
    file(CREATE_LINK "${target}" "${file}" SYMBOLIC)
  endforeach()
endforeach()
file(GLOB notices LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_TILVO_FONT_NOTICE}")
if(notices)
  file(REMOVE ${notices})
endif()
