# The Debian packages (cpack -G DEB from the build folder), one a component. vaultrun, the game:
# the games layout, /usr/games and /usr/share/games/vaultrun, the manual pages gzipped, the Debian
# documents, the desktop entry, its icon and the software centres' metainfo. vaultrun-server, where
# the server is built: the board's server, the browser site it serves, its systemd unit and the
# unit's settings file.

# Debian wants the manual pages and the changelog compressed, and reproducibly (no time stamp).
set(VAULTRUN_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(VAULTRUN_SERVER_PACKAGE_DIR ${VAULTRUN_PACKAGE_DIR}/server)
set(VAULTRUN_GZIPPED)
function(gzip_for_package source folder)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${folder}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND gzip -9nc ${source} > ${folder}/${name}.gz
    DEPENDS ${source} VERBATIM)
  set(VAULTRUN_GZIPPED ${VAULTRUN_GZIPPED} ${folder}/${name}.gz PARENT_SCOPE)
endfunction()
foreach(source ${VAULTRUN_MAN_PAGES} ${CMAKE_CURRENT_LIST_DIR}/changelog)
  gzip_for_package(${source} ${VAULTRUN_PACKAGE_DIR})
endforeach()
if(TARGET vaultrun-server)
  gzip_for_package(${PROJECT_SOURCE_DIR}/docs/man/vaultrun-server.6 ${VAULTRUN_PACKAGE_DIR})
  gzip_for_package(${CMAKE_CURRENT_LIST_DIR}/server/changelog ${VAULTRUN_SERVER_PACKAGE_DIR})
endif()
add_custom_target(package-files ALL DEPENDS ${VAULTRUN_GZIPPED})

install(TARGETS vaultrun vaultrun-level RUNTIME DESTINATION games COMPONENT game EXCLUDE_FROM_ALL)
install(FILES ${VAULTRUN_LEVEL_FILES} ${VAULTRUN_ABOUT_FILE} DESTINATION share/games/vaultrun COMPONENT game EXCLUDE_FROM_ALL)
install(DIRECTORY ${VAULTRUN_DUNGEONS}/ DESTINATION share/games/vaultrun/dungeons COMPONENT game EXCLUDE_FROM_ALL)
install(FILES ${VAULTRUN_PACKAGE_DIR}/vaultrun.6.gz ${VAULTRUN_PACKAGE_DIR}/vaultrun-level.6.gz
        DESTINATION share/man/man6 COMPONENT game EXCLUDE_FROM_ALL)
install(FILES platforms/debian/copyright ${VAULTRUN_PACKAGE_DIR}/changelog.gz
        DESTINATION share/doc/vaultrun COMPONENT game EXCLUDE_FROM_ALL)
install(FILES platforms/debian/vaultrun.desktop DESTINATION share/applications COMPONENT game EXCLUDE_FROM_ALL)
install(FILES platforms/debian/vaultrun.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT game EXCLUDE_FROM_ALL)
# Software centres find the game by its metainfo, named after its component id.
install(FILES platforms/debian/vaultrun.metainfo.xml DESTINATION share/metainfo RENAME org.example.vaultrun.metainfo.xml
        COMPONENT game EXCLUDE_FROM_ALL)

# The server's package. Its site is the page's build (./web.sh); a build that has none makes the
# game's package alone, and says so (package_components.cmake).
if(TARGET vaultrun-server)
  set(VAULTRUN_SITE_DIR ${PROJECT_SOURCE_DIR}/build-web/site CACHE PATH "The browser site the server's package holds (./web.sh builds it)")
  install(TARGETS vaultrun-server RUNTIME DESTINATION games COMPONENT server EXCLUDE_FROM_ALL)
  install(DIRECTORY ${VAULTRUN_SITE_DIR}/ DESTINATION share/games/vaultrun-server/site COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES ${VAULTRUN_PACKAGE_DIR}/vaultrun-server.6.gz DESTINATION share/man/man6 COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES platforms/debian/copyright ${VAULTRUN_SERVER_PACKAGE_DIR}/changelog.gz
          DESTINATION share/doc/vaultrun-server COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES platforms/debian/server/vaultrun-server.service DESTINATION /lib/systemd/system COMPONENT server EXCLUDE_FROM_ALL)
  install(FILES platforms/debian/server/vaultrun-server.default DESTINATION /etc/default RENAME vaultrun-server
          COMPONENT server EXCLUDE_FROM_ALL)
endif()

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
set(CPACK_COMPONENTS_ALL game)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME vaultrun)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_GAME_DESCRIPTION "real-time dungeon game for an 80 x 25 colour text screen
One hero explores a dungeon of 32 by 23 squares in the terminal. Furniture and
monsters appear as his line of sight reaches them; the monsters he has seen
close in as time passes, and every fight is rolled with dice.
.
The package holds the game, its five dungeons, and vaultrun-level, which
checks a level of your own, draws its map and weighs its odds.")
if(TARGET vaultrun-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vaultrun-server)
  # The maintainer scripts enable and start the service on install, stop it on removal and forget
  # it, with the board's state, on purge, through init-system-helpers as Debian's services do.
  set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/server/conffiles
      ${CMAKE_CURRENT_LIST_DIR}/server/postinst ${CMAKE_CURRENT_LIST_DIR}/server/prerm ${CMAKE_CURRENT_LIST_DIR}/server/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "init-system-helpers (>= 1.54~)")
  set(CPACK_DEBIAN_SERVER_DESCRIPTION "daily board server for the Vault Run dungeon game
The day's dungeon of Vault Run is the same for every player on a day.
vaultrun-server keeps its board: players send their games as recordings, and
the server replays each with the game's own code before it ranks it, so no
score can be forged. It keeps the board in SQLite or PostgreSQL.
.
The package holds the server, the game's browser page and dungeon editor,
which it serves beside the board, and a sandboxed systemd service.")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/package_components.cmake.in ${CMAKE_BINARY_DIR}/package_components.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package_components.cmake)
endif()
include(CPack)
