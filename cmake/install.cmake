# What `cmake --install` puts under a prefix, and the Debian package CPack makes of it.
# The program finds its art and settings in ../share/pebblerage beside bin/ (see
# src/platform/system/game_data.h), so a prefix works wherever it is moved. The fonts are
# not installed: they are Debian's fonts-paratype, which the package depends on.
include(GNUInstallDirs)
set(PEBBLERAGE_APP_ID io.github.pebblerage.Pebblerage)
set(PEBBLERAGE_DIST "${CMAKE_SOURCE_DIR}/dist")
set(PEBBLERAGE_MADE "${CMAKE_BINARY_DIR}/dist")

install(TARGETS pebblerage RUNTIME DESTINATION bin)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/sprites" DESTINATION share/pebblerage)
install(FILES "${CMAKE_SOURCE_DIR}/assets/settings.ini" DESTINATION share/pebblerage)
install(FILES "${PEBBLERAGE_DIST}/${PEBBLERAGE_APP_ID}.desktop"
        DESTINATION share/applications)
install(FILES "${PEBBLERAGE_DIST}/${PEBBLERAGE_APP_ID}.metainfo.xml"
        DESTINATION share/metainfo)
install(FILES "${PEBBLERAGE_DIST}/pebblerage.svg" DESTINATION share/icons/hicolor/scalable/apps
        RENAME "${PEBBLERAGE_APP_ID}.svg")

# The icon at the sizes desktops look for, rasterized from the SVG by librsvg.
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(icon_files)
  foreach(size 16 22 24 32 48 64 128 256 512)
    set(png "${PEBBLERAGE_MADE}/icons/${size}/${PEBBLERAGE_APP_ID}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PEBBLERAGE_MADE}/icons/${size}"
      COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${PEBBLERAGE_DIST}/pebblerage.svg"
      DEPENDS "${PEBBLERAGE_DIST}/pebblerage.svg" VERBATIM)
    list(APPEND icon_files "${png}")
    install(FILES "${png}" DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(pebblerage_icons ALL DEPENDS ${icon_files})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the SVG icon is installed")
endif()

# The manual page and the package's changelog, compressed as Debian's policy wants them
# (-n: no name or time stamp inside, so the same input gives the same bytes).
set(man "${PEBBLERAGE_MADE}/pebblerage.6.gz")
set(changelog "${PEBBLERAGE_MADE}/changelog.gz")
add_custom_command(OUTPUT "${man}"
  COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" "${CMAKE_SOURCE_DIR}/docs/pebblerage.6" "${man}"
  DEPENDS "${CMAKE_SOURCE_DIR}/docs/pebblerage.6" VERBATIM)
add_custom_command(OUTPUT "${changelog}"
  COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" "${PEBBLERAGE_DIST}/changelog" "${changelog}"
  DEPENDS "${PEBBLERAGE_DIST}/changelog" VERBATIM)
add_custom_target(pebblerage_docs ALL DEPENDS "${man}" "${changelog}")
install(FILES "${man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES "${changelog}" "${PEBBLERAGE_DIST}/copyright" "${CMAKE_SOURCE_DIR}/docs/runner.md"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cmake --build build --target package` makes build/pebblerage_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pebblerage)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "The Pebblerage developers <games@pebblerage.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "idle and tap mining game")
set(CPACK_PACKAGE_DESCRIPTION
  "Tap the big ore to mine it, and tap fast to build a combo bonus. Spend the\n"
  "ore on miners, carts and machines that mine by themselves, upgrade them and\n"
  "climb nine ore tiers. Played with the mouse, a touch screen or the keyboard,\n"
  "in English or Russian.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps the programs of that section in /usr/games, and this one lives in
# bin/ like any other installed program (lintian takes a program in /usr/bin of a "games"
# package for an error). Menus find it as a game by its desktop entry's categories.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pebblerage.example/")
# The libraries the program links (SDL2, SDL_image, SDL_ttf and theirs), as dpkg-shlibdeps
# finds them, and what it runs or reads without linking.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-paratype, xdg-utils")
# Owned by root, whoever builds the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
