# install.cmake — what `cmake --install` puts under the prefix (default
# /usr/local) and what `cpack -G DEB` packs (under /usr):
#   bin/velmora (and the author tools, when they are built)
#   share/velmora/game/                         the demo game, read-only, and
#                                               its marker velmora-installed.txt
#   share/applications/velmora.desktop          the menu entry, starting the demo
#   share/icons/hicolor/{256x256,scalable}/apps the icon, PNG and SVG
#   share/man/man6/velmora.6, share/man/man1/   the manual pages
#   share/doc/velmora/copyright, changelog.gz   as Debian asks of every package
include(GNUInstallDirs)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The demo game is read-only once installed; the player keeps its saves in the
# reader's own folder then. Only data/ is the game: saves left in game/ by a
# reader of the source tree stay behind.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/game/data DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/game
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)

# The marker beside data/: the player never writes in a game that holds it
# (not even as root), and keeps its slots in each reader's own folder.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/velmora-installed.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/game)

# Started without a game, the player names the installed demo: found beside
# the running player (the relative path serves a package packed for another
# prefix than the one configured), else where this configuration installs it.
file(RELATIVE_PATH VELMORA_DEMO_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/velmora/game)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/startup_error.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  VELMORA_DEMO_GAME="${CMAKE_INSTALL_FULL_DATADIR}/velmora/game" VELMORA_DEMO_FROM_BIN="${VELMORA_DEMO_FROM_BIN}")

install(FILES ${CMAKE_CURRENT_LIST_DIR}/velmora.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/velmora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES ${CMAKE_SOURCE_DIR}/docs/man/velmora.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
file(GLOB VELMORA_TOOL_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
if(VELMORA_TOOL_PAGES)
  install(FILES ${VELMORA_TOOL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The copyright (machine-readable) and the changelog (Debian's format; the
# package is native, so changelog.gz), compressed as Debian asks: gzip -9n,
# no name or time stamp, the same bytes from every build.
set(VELMORA_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/desktop/changelog.gz)
add_custom_command(OUTPUT ${VELMORA_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
  COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${VELMORA_CHANGELOG_GZ}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${VELMORA_CHANGELOG_GZ})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${VELMORA_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The menu entry's Exec line names the installed player and demo, so it is
# written at install time, when the prefix in effect is known.
install(CODE "
  set(VELMORA_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/velmora.desktop.in\")
  set(VELMORA_DESKTOP_OUT \"${CMAKE_BINARY_DIR}/desktop/velmora.desktop\")
  set(VELMORA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(VELMORA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake)

# The author tools are installed when their targets exist. Their rules may be
# read after this file, so the check waits for the end of the configuration.
function(velmora_install_author_tools)
  foreach(tool velmora-check velmora-proof velmora-convert)
    if(TARGET ${tool})
      install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_install_author_tools)

# ---- the Debian package: cpack -G DEB in the build folder
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "Velmora developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for Japanese sound novels")
# The summary, then the long description in lines short enough for dpkg.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "player for Japanese sound novels"
  "Velmora reads sound novels written as Shift-JIS scenario scripts. The"
  "text is set in vertical columns from right to left over full-screen"
  "pictures, with ruby, music, sound effects and screen transitions; a side"
  "menu saves and loads three slots, pages back through the text, hides it,"
  "returns to the title and quits."
  "."
  "A short demo game is included and starts from the desktop menu.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binaries link come from dpkg-shlibdeps; the Japanese face
# the fonts fall back to is found at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# The WebSocket output loads libwebsockets when it is asked for (so
# dpkg-shlibdeps does not see it); speaking the text (--voice) uses whichever
# speech command is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libwebsockets17")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "speech-dispatcher | espeak-ng")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
