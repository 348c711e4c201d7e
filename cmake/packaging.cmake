# Installation layout and the Debian package (scripts/package runs CPack over it). Paths are
# relative to the install prefix, /usr in the package. The window module is a private library in
# ORDOVAN_MODULE_DIR (CMakeLists.txt), where the executable looks for it relative to itself.

set(ORDOVAN_ID org.tarrow.ordovan)
set(ORDOVAN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(ORDOVAN_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# Two packages from the one build, each from its own install component: `ordovan` (component
# application: the desktop application and its command line) and `ordovan-line` (component line:
# the intake-line service alone, so a host that runs only the line installs neither GTK, WebKit
# nor libsecret). They share no file, so there is no third package of common files: each keeps
# its own copyright and changelog under /usr/share/doc/<package>, as Debian requires.
install(TARGETS ordovan RUNTIME DESTINATION bin COMPONENT application)
install(TARGETS ordovan-line RUNTIME DESTINATION bin COMPONENT line)
if(TARGET ordovan-window)
  install(TARGETS ordovan-window LIBRARY DESTINATION ${ORDOVAN_MODULE_DIR} COMPONENT application)
endif()

install(FILES ${ORDOVAN_PACKAGING}/${ORDOVAN_ID}.desktop DESTINATION share/applications COMPONENT application)
install(FILES ${ORDOVAN_PACKAGING}/${ORDOVAN_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT application)
# The menu's icons are the same renders the interface embeds.
foreach(size 16 32 64 128 192 256 512)
  install(FILES ${ORDOVAN_UI_DIST}/icon-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${ORDOVAN_ID}.png COMPONENT application)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/ui/public/brand/ordovan-mark.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${ORDOVAN_ID}.svg COMPONENT application)
install(FILES ${ORDOVAN_PACKAGING}/completion/ordovan DESTINATION share/bash-completion/completions
        COMPONENT application)
install(FILES ${ORDOVAN_PACKAGING}/completion/ordovan-line DESTINATION share/bash-completion/completions
        COMPONENT line)
install(FILES ${ORDOVAN_PACKAGING}/ordovan-line.service DESTINATION lib/systemd/system COMPONENT line)
# The application's systemd user units (packaging/*.service and *.timer besides the line's own),
# installed disabled: each user enables the ones wanted with `systemctl --user enable`.
file(GLOB ORDOVAN_USER_UNITS CONFIGURE_DEPENDS ${ORDOVAN_PACKAGING}/*.service ${ORDOVAN_PACKAGING}/*.timer)
list(REMOVE_ITEM ORDOVAN_USER_UNITS ${ORDOVAN_PACKAGING}/ordovan-line.service)
if(ORDOVAN_USER_UNITS)
  install(FILES ${ORDOVAN_USER_UNITS} DESTINATION lib/systemd/user COMPONENT application)
endif()

# Man pages and the changelog are shipped compressed, without time stamps so that the package
# is the same for the same sources.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(ORDOVAN_GZIPPED)
foreach(pair "man/ordovan.1;ordovan.1.gz" "man/ordovan-line.1;ordovan-line.1.gz" "changelog;changelog.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${ORDOVAN_PACKAGING_OUT}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORDOVAN_PACKAGING_OUT}
    COMMAND ${GZIP_EXECUTABLE} -9nc ${ORDOVAN_PACKAGING}/${source} > ${ORDOVAN_PACKAGING_OUT}/${target}
    DEPENDS ${ORDOVAN_PACKAGING}/${source})
  list(APPEND ORDOVAN_GZIPPED ${ORDOVAN_PACKAGING_OUT}/${target})
endforeach()
add_custom_target(ordovan_packaging_files ALL DEPENDS ${ORDOVAN_GZIPPED})
install(FILES ${ORDOVAN_PACKAGING_OUT}/ordovan.1.gz DESTINATION share/man/man1 COMPONENT application)
install(FILES ${ORDOVAN_PACKAGING_OUT}/ordovan-line.1.gz DESTINATION share/man/man1 COMPONENT line)
install(FILES ${ORDOVAN_PACKAGING}/copyright ${ORDOVAN_PACKAGING_OUT}/changelog.gz DESTINATION share/doc/ordovan
        COMPONENT application)
install(FILES ${ORDOVAN_PACKAGING}/copyright-line DESTINATION share/doc/ordovan-line RENAME copyright
        COMPONENT line)
install(FILES ${ORDOVAN_PACKAGING_OUT}/changelog.gz DESTINATION share/doc/ordovan-line COMPONENT line)
install(FILES ${CMAKE_SOURCE_DIR}/ui/node_modules/@fontsource/newsreader/LICENSE DESTINATION share/doc/ordovan
        RENAME OFL-1.1.txt COMPONENT application)
# The nickname table compiled into both programs (the transcript reader's name matcher) comes
# from a table under the Apache License 2.0.
foreach(package ordovan ordovan-line)
  if(package STREQUAL "ordovan")
    set(component application)
  else()
    set(component line)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/src/analysis/nickname_table.LICENSE DESTINATION share/doc/${package}
          RENAME Apache-2.0.txt COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL application line)
set(CPACK_PACKAGE_NAME ordovan)
set(CPACK_PACKAGE_VENDOR Tarrow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarrow <ordovan@tarrow.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

set(CPACK_DEBIAN_APPLICATION_PACKAGE_NAME ordovan)
# libical is opened only when a calendar is written (see CMakeLists.txt), so dpkg-shlibdeps
# cannot see it; the package names it itself.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_DEPENDS "libical3")
set(CPACK_COMPONENT_APPLICATION_DESCRIPTION "legal intake and matter records for small law firms
Ordovan turns every call that reaches a firm into a matter file: the
transcript is read; the caller's facts, parties and dates are extracted with
citations to transcript lines; candidate deadlines are proposed; every party
is checked for conflicts against every other matter; and the call is
qualified with a next action. Attorneys work the matter in a desktop window
and export PDFs and ZIP bundles with a SHA-256 manifest. Records stay on the
user's computer.
.
The intake-line service a firm can run on its own host is in the package
ordovan-line.")

set(CPACK_DEBIAN_LINE_PACKAGE_NAME ordovan-line)
set(CPACK_DEBIAN_LINE_PACKAGE_SECTION net)
# The maintainer scripts' deb-systemd-helper, with the state it keeps for a purge.
set(CPACK_DEBIAN_LINE_PACKAGE_DEPENDS "init-system-helpers (>= 1.54~)")
set(CPACK_COMPONENT_LINE_DESCRIPTION "intake-line service for Ordovan
ordovan-line receives a firm's calls and keeps them until the firm's Ordovan
workstations pull them with a signed request. It is the service alone: a
host that runs only the line needs no desktop libraries. A sandboxed systemd
unit, ordovan-line.service, is installed disabled (see ordovan-line(1)).")
# Maintainer scripts as debhelper writes them for a unit installed disabled: deb-systemd-helper
# keeps the state that lets a purge remove every link an enable made.
set(CPACK_DEBIAN_LINE_PACKAGE_CONTROL_EXTRA
  ${ORDOVAN_PACKAGING}/line/postinst ${ORDOVAN_PACKAGING}/line/prerm ${ORDOVAN_PACKAGING}/line/postrm)
include(CPack)

# The package built and checked (lintian, desktop-file-validate, appstreamcli, systemd-analyze,
# man, the extracted tree running; as root in CI a real install and removal).
add_test(NAME package COMMAND ${CMAKE_SOURCE_DIR}/tests/package_check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS package)
# Installing from the signed apt repository and upgrading to the next version in a root tree.
# It packs into a folder of its own, so it may run beside the test above.
add_test(NAME package_repo COMMAND ${CMAKE_SOURCE_DIR}/tests/package_repo_check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_repo PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS package)
