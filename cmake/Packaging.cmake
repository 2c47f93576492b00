# Installation layout and the Debian package.
#   cmake --install <build> [--prefix /usr]      the program, its desktop integration, its docs
#   cpack -G DEB --config <build>/CPackConfig.cmake   zorvane_<version>_<arch>.deb
include(GNUInstallDirs)

set(ZORVANE_APP_ID "io.github.zorvane.Zorvane")
set(ZORVANE_MAINTAINER "The Zorvane developers <zorvane@example.org>")
set(ZORVANE_DEB_RELEASE 1)
set(ZORVANE_DEB_VERSION "${PROJECT_VERSION}-${ZORVANE_DEB_RELEASE}")
set(ZORVANE_ICON_SIZES 32 48 64 128 256)

set(_zorvane_data "${PROJECT_SOURCE_DIR}/data")
set(_zorvane_gen "${PROJECT_BINARY_DIR}/packaging")
# Debian's place, not CMAKE_INSTALL_DOCDIR (that one follows the capitalised project name).
set(_zorvane_docdir "${CMAKE_INSTALL_DATADIR}/doc/zorvane")

if(TARGET zorvane)
  # Hardened as cmake/Hardening.cmake says (RELRO and immediate binding among it).
  install(TARGETS zorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The program's private request module, where the program looks for it (app/CMakeLists.txt).
  install(TARGETS zorvane_request_module LIBRARY DESTINATION ${ZORVANE_REQUEST_MODULE_DIR})
endif()

install(FILES "${_zorvane_data}/${ZORVANE_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${_zorvane_data}/${ZORVANE_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS ZORVANE_ICON_SIZES)
  install(FILES "${_zorvane_data}/icons/${size}x${size}/zorvane.png"
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION ${_zorvane_docdir} RENAME copyright)

# Debian wants the changelog and the manual page compressed, without a time stamp in the gzip
# header so that two builds give the same bytes.
configure_file("${_zorvane_data}/changelog.Debian.in" "${_zorvane_gen}/changelog.Debian" @ONLY)
add_custom_command(
  OUTPUT "${_zorvane_gen}/changelog.Debian.gz" "${_zorvane_gen}/zorvane.1.gz"
  COMMAND sh -c "gzip -9n -c changelog.Debian > changelog.Debian.gz"
  COMMAND sh -c "gzip -9n -c '${_zorvane_data}/zorvane.1' > zorvane.1.gz"
  DEPENDS "${_zorvane_gen}/changelog.Debian" "${_zorvane_data}/zorvane.1"
  WORKING_DIRECTORY "${_zorvane_gen}"
  COMMENT "Compressing the Debian changelog and the manual page"
  VERBATIM)
add_custom_target(zorvane_package_docs ALL
                  DEPENDS "${_zorvane_gen}/changelog.Debian.gz" "${_zorvane_gen}/zorvane.1.gz")
install(FILES "${_zorvane_gen}/changelog.Debian.gz" DESTINATION ${_zorvane_docdir})
install(FILES "${_zorvane_gen}/zorvane.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "zorvane")
set(CPACK_PACKAGE_VENDOR "The Zorvane developers")
set(CPACK_PACKAGE_CONTACT "${ZORVANE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZORVANE_PUBLISHER_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "song and picture addresses of Flash photo albums")
# Debian shows these lines as they are: keep them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "A video site publishes its photo albums as Flash movies set to music.
Zorvane takes the address of such an album movie, asks the site's play-data
service about the album, lists the address of the album's song and of every
picture in its window, and plays the song in the window's player pane.

The window and its messages are in Simplified Chinese.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZORVANE_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The run list of scripts/packages.txt, as the building release names it. dpkg-shlibdeps finds
# the libraries the program links (the names starting with "lib"), with their versions; the rest
# are loaded at run time, so the linker never sees them (the media framework's plug-ins, the
# fonts, Qt's translations and platform plugins), and are named here.
set(_zorvane_package_list "${PROJECT_SOURCE_DIR}/scripts/packages.txt")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_zorvane_package_list}")
execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/package-names" run
  OUTPUT_VARIABLE _zorvane_run_list
  ERROR_VARIABLE _zorvane_run_list_error
  RESULT_VARIABLE _zorvane_run_list_rc)
if(NOT _zorvane_run_list_rc EQUAL 0)
  # The program still builds and installs; a package without its Depends would not play.
  message(WARNING "No Debian package from this build: ${_zorvane_run_list_error}")
  return()
endif()
string(REGEX REPLACE "\n$" "" _zorvane_run_list "${_zorvane_run_list}")
string(REPLACE "\n" ";" _zorvane_run_list "${_zorvane_run_list}")
list(FILTER _zorvane_run_list EXCLUDE REGEX "^lib")
list(JOIN _zorvane_run_list ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")

include(CPack)
