# What `cmake --install` puts where, and the Debian package made from it with CPack
# (`cpack -G DEB` in a release build folder).
include(GNUInstallDirs)

set(QUILLET_APP_ID "io.github.quillet.Quillet")

if(TARGET quillet)
  install(TARGETS quillet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS quillet-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES data/${QUILLET_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${QUILLET_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/quillet-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ${QUILLET_APP_ID}.xml)
install(FILES data/icons/${QUILLET_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/icons/application-x-quillet.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
# The application finds its resources in <prefix>/share/quillet.
if(TARGET quillet-user-guide)
  install(FILES "${QUILLET_GUIDE_PDF}" DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet RENAME "Quillet 4 User Guide.pdf")
endif()

set(CPACK_PACKAGE_NAME "quillet")
set(CPACK_PACKAGE_VENDOR "The Quillet authors")
set(CPACK_PACKAGE_CONTACT "The Quillet authors <support@quillet.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "free-format notes in categories")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillet keeps many rich-text notes in one document file, each with a title, a styled body with\n"
    "images, dates, a lock and one coloured category. Documents are compatible with the macOS release.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "editors")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillet.example.org/")
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform plugins and the
# spelling dictionaries are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time, so the shared-library scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
include(CPack)
