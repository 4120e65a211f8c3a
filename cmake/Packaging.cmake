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

# The bitmap sizes desktops look for first, drawn from the same SVGs.
find_program(QUILLET_RSVG_CONVERT rsvg-convert REQUIRED)
set(QUILLET_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(QUILLET_ICON_PNGS)
foreach(size IN LISTS QUILLET_ICON_SIZES)
  foreach(icon IN ITEMS "apps/${QUILLET_APP_ID}" "mimetypes/application-x-quillet")
    get_filename_component(name "${icon}" NAME)
    get_filename_component(context "${icon}" DIRECTORY)
    set(png "${CMAKE_BINARY_DIR}/icons/${size}x${size}/${icon}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}x${size}/${context}"
      COMMAND "${QUILLET_RSVG_CONVERT}" --width ${size} --height ${size} --keep-aspect-ratio
              --output "${png}" "${CMAKE_SOURCE_DIR}/data/icons/${name}.svg"
      DEPENDS "${CMAKE_SOURCE_DIR}/data/icons/${name}.svg"
      VERBATIM)
    list(APPEND QUILLET_ICON_PNGS "${png}")
    install(FILES "${png}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context})
  endforeach()
endforeach()
add_custom_target(quillet-icons ALL DEPENDS ${QUILLET_ICON_PNGS})

# Manual pages, written from the programs' --help texts: quillet's lives in docs/ (the program
# prints the same file), quillet-cli's is asked of the program once it is built.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUILLET_RELEASE_DATE "2026-12-18")
set(QUILLET_MAN_DIR "${CMAKE_BINARY_DIR}/man")
set(QUILLET_MAN_TOOL "${CMAKE_SOURCE_DIR}/packaging/man-from-help.py")
add_custom_command(OUTPUT "${QUILLET_MAN_DIR}/quillet.1.gz"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${QUILLET_MAN_DIR}"
  COMMAND "${Python3_EXECUTABLE}" "${QUILLET_MAN_TOOL}" --name quillet --summary "free-format notes in categories"
          --version ${PROJECT_VERSION} --date ${QUILLET_RELEASE_DATE}
          --text "${CMAKE_SOURCE_DIR}/docs/quillet-help.txt" -o "${QUILLET_MAN_DIR}/quillet.1"
  COMMAND gzip -9nf "${QUILLET_MAN_DIR}/quillet.1"
  DEPENDS "${QUILLET_MAN_TOOL}" "${CMAKE_SOURCE_DIR}/docs/quillet-help.txt"
  COMMENT "Writing the manual page quillet(1)"
  VERBATIM)
add_custom_command(OUTPUT "${QUILLET_MAN_DIR}/quillet-cli.1.gz"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${QUILLET_MAN_DIR}"
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          "${Python3_EXECUTABLE}" "${QUILLET_MAN_TOOL}" --name quillet-cli
          --summary "read, check and convert Quillet documents"
          --version ${PROJECT_VERSION} --date ${QUILLET_RELEASE_DATE}
          --program $<TARGET_FILE:quillet-cli> -o "${QUILLET_MAN_DIR}/quillet-cli.1"
  COMMAND gzip -9nf "${QUILLET_MAN_DIR}/quillet-cli.1"
  DEPENDS "${QUILLET_MAN_TOOL}" quillet-cli
  COMMENT "Writing the manual page quillet-cli(1)"
  VERBATIM)
add_custom_target(quillet-man-pages ALL DEPENDS "${QUILLET_MAN_DIR}/quillet.1.gz" "${QUILLET_MAN_DIR}/quillet-cli.1.gz")
install(FILES "${QUILLET_MAN_DIR}/quillet.1.gz" "${QUILLET_MAN_DIR}/quillet-cli.1.gz"
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The same help text as a header, for quillet --help.
file(READ "${CMAKE_SOURCE_DIR}/docs/quillet-help.txt" QUILLET_HELP_TEXT)
configure_file("${CMAKE_SOURCE_DIR}/packaging/QuilletHelpText.h.in" "${CMAKE_BINARY_DIR}/generated/QuilletHelpText.h" @ONLY)
add_library(quillet_help_text INTERFACE)
target_include_directories(quillet_help_text INTERFACE "${CMAKE_BINARY_DIR}/generated")

# Completion for quillet-cli, where each shell looks for it.
install(FILES data/completions/quillet-cli.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quillet-cli)
install(FILES data/completions/_quillet-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES data/completions/quillet-cli.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The licence and the history, where Debian keeps them for every package.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/changelog.Debian.gz"
  COMMAND gzip -9nc "${CMAKE_SOURCE_DIR}/packaging/debian/changelog" > "${CMAKE_BINARY_DIR}/changelog.Debian.gz"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/debian/changelog"
  VERBATIM)
add_custom_target(quillet-changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/changelog.Debian.gz")
install(FILES packaging/debian/copyright "${CMAKE_BINARY_DIR}/changelog.Debian.gz"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME quillet)
# The application finds its resources in <prefix>/share/quillet.
if(TARGET quillet-user-guide)
  install(FILES "${QUILLET_GUIDE_PDF}" DESTINATION ${CMAKE_INSTALL_DATADIR}/quillet RENAME "Quillet 4 User Guide.pdf")
endif()

set(CPACK_PACKAGE_NAME "quillet")
set(CPACK_PACKAGE_VENDOR "The Quillet authors")
set(CPACK_PACKAGE_CONTACT "The Quillet authors <support@quillet.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "free-format notes in categories")
# One string: a CMake list would be joined with ";". Extended description lines stay within 80
# characters.
set(CPACK_PACKAGE_DESCRIPTION "Quillet keeps many rich-text notes in one document file, each with a title,
a styled body with images, dates, a lock and one coloured category. Documents
are compatible with the macOS release.
.
quillet-cli reads, checks and converts the same documents from a terminal.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "editors")
# The project has no web address of its own yet: no Homepage field rather than a made-up one.
# The libraries the programs link come from dpkg-shlibdeps; Qt's platform plugins and the
# SVG plug-in that draws the icons, and the spelling dictionaries are loaded at run time, so
# they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened at run time, so the shared-library scan does not see it. Only the update
# checker needs it: without the checker only quillet-cli update-check --url does, so it is
# suggested.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# The note editor's layout derives from a private class of Qt's: it holds only with the Qt it was
# built against (Debian's Qt provides its version as qt6-base-abi).
if(TARGET Qt6::GuiPrivate)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-base-abi (= ${Qt6Gui_VERSION})")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, hunspell-en-us | hunspell-dictionary")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
if(QUILLET_UPDATE_CHECK)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcurl4")
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_SUGGESTS ", libcurl4")
endif()
# A distribution's package leaves updates to the package manager.
if(QUILLET_UPDATE_CHECK AND QUILLET_UPDATE_HOSTS)
  message(STATUS "This build checks for updates itself: configure with -DQUILLET_UPDATE_CHECK=OFF for a "
                 "distribution's package")
endif()
include(CPack)
