# Installing Tarnivo as a desktop application (program, desktop entry, icon,
# AppStream metadata) and packing it as a Debian package with CPack.
include(GNUInstallDirs)

set(TARNIVO_APP_ID org.tarnivo.Tarnivo)
set(TARNIVO_DATA_DIR ${CMAKE_SOURCE_DIR}/data)
set(TARNIVO_ICON_SVG ${TARNIVO_DATA_DIR}/icons/${TARNIVO_APP_ID}.svg)

# The PNG sizes the hicolor theme expects, drawn from the one SVG at build time.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin; scripts/setup installs it)")
endif()
set(TARNIVO_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(TARNIVO_ICON_PNGS)
foreach(size ${TARNIVO_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARNIVO_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TARNIVO_ICON_SVG}
    DEPENDS ${TARNIVO_ICON_SVG}
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND TARNIVO_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tarnivo_icons ALL DEPENDS ${TARNIVO_ICON_PNGS})

# A copy built into the program: the window icon of a run from the build
# folder, or of an install whose icon theme lacks it.
set(TARNIVO_ICON_RESOURCES)
foreach(size 16 32 48 256)
  set(alias icons/${size}/${TARNIVO_APP_ID}.png)
  set_source_files_properties(${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARNIVO_APP_ID}.png
    PROPERTIES QT_RESOURCE_ALIAS ${alias})
  list(APPEND TARNIVO_ICON_RESOURCES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/${TARNIVO_APP_ID}.png)
endforeach()
qt_add_resources(tarnivo_core tarnivo_icon PREFIX / FILES ${TARNIVO_ICON_RESOURCES})
add_dependencies(tarnivo_core tarnivo_icons)

install(TARGETS tarnivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARNIVO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TARNIVO_DATA_DIR}/${TARNIVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNIVO_DATA_DIR}/${TARNIVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Installing to a temporary prefix, then the real validators on what landed there.
add_test(NAME package/install
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-install ${CMAKE_BINARY_DIR})
set_tests_properties(package/install PROPERTIES TIMEOUT 120)

# The Debian package (scripts/package). The shared libraries' packages are
# found by dpkg-shlibdeps (the decoders' libheif1, libde265-0, libjxl0.7 and
# libraw20 too, and through libheif1 its codecs dav1d and aom, which it links
# rather than loads as plugins); what the program loads by name at run time is
# not, so the fonts and the icon themes are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnivo)
set(CPACK_PACKAGE_VENDOR "The Tarnivo developers")
set(CPACK_PACKAGE_CONTACT "The Tarnivo developers <developers@tarnivo.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture browser with a thumbnail catalog")
set(CPACK_PACKAGE_DESCRIPTION "Tarnivo shows the folders of the computer as a tree and the pictures of the
chosen folder as a grid of thumbnails kept in a catalog database. It views
pictures, shows slideshows, sets the desktop wallpaper, copies, moves and
deletes files and folders, and searches pictures. Its user interface is in
Japanese.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://tarnivo.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's readers of the other picture kinds are plug-ins: nothing links them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-ipafont-gothic, adwaita-icon-theme, hicolor-icon-theme, qt6-translations-l10n, qt6-image-formats-plugins, libqt6svg6, liblcms2-2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
