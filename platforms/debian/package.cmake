# The Debian package (cpack -G DEB from the build folder): the games layout, /usr/games and
# /usr/share/games/vaultrun, the manual pages gzipped, the Debian documents, the desktop entry, its
# icon and the software centres' metainfo.

# Debian wants the manual pages and the changelog compressed, and reproducibly (no time stamp).
set(VAULTRUN_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(VAULTRUN_GZIPPED)
foreach(source ${VAULTRUN_MAN_PAGES} ${CMAKE_CURRENT_LIST_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${VAULTRUN_PACKAGE_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VAULTRUN_PACKAGE_DIR}
    COMMAND gzip -9nc ${source} > ${VAULTRUN_PACKAGE_DIR}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND VAULTRUN_GZIPPED ${VAULTRUN_PACKAGE_DIR}/${name}.gz)
endforeach()
add_custom_target(package-files ALL DEPENDS ${VAULTRUN_GZIPPED})

install(TARGETS vaultrun vaultrun-level RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${VAULTRUN_LEVEL_FILES} ${VAULTRUN_ABOUT_FILE} DESTINATION share/games/vaultrun COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${VAULTRUN_DUNGEONS}/ DESTINATION share/games/vaultrun/dungeons COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${VAULTRUN_PACKAGE_DIR}/vaultrun.6.gz ${VAULTRUN_PACKAGE_DIR}/vaultrun-level.6.gz
        DESTINATION share/man/man6 COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES platforms/debian/copyright ${VAULTRUN_PACKAGE_DIR}/changelog.gz
        DESTINATION share/doc/vaultrun COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES platforms/debian/vaultrun.desktop DESTINATION share/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES platforms/debian/vaultrun.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT deb EXCLUDE_FROM_ALL)
# Software centres find the game by its metainfo, named after its component id.
install(FILES platforms/debian/vaultrun.metainfo.xml DESTINATION share/metainfo RENAME org.example.vaultrun.metainfo.xml
        COMPONENT deb EXCLUDE_FROM_ALL)

# Whoever builds the package for others puts their own name and address here.
set(VAULTRUN_PACKAGE_MAINTAINER "Vault Run developers <vaultrun@example.org>" CACHE STRING
    "The Debian package's maintainer, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME vaultrun)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VAULTRUN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VAULTRUN_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "real-time dungeon game for an 80 x 25 colour text screen
One hero explores a dungeon of 32 by 23 squares in the terminal. Furniture and
monsters appear as his line of sight reaches them; the monsters he has seen
close in as time passes, and every fight is rolled with dice.
.
The package holds the game, its five dungeons, and vaultrun-level, which
checks a level of your own, draws its map and weighs its odds.")
include(CPack)
