# Installation layout and the Debian package (scripts/package runs CPack over it). Paths are
# relative to the install prefix, /usr in the package. The window module is a private library in
# ORDOVAN_MODULE_DIR (CMakeLists.txt), where the executable looks for it relative to itself.

set(ORDOVAN_ID org.tarrow.ordovan)
set(ORDOVAN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(ORDOVAN_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS ordovan ordovan-line RUNTIME DESTINATION bin)
if(TARGET ordovan-window)
  install(TARGETS ordovan-window LIBRARY DESTINATION ${ORDOVAN_MODULE_DIR})
endif()

install(FILES ${ORDOVAN_PACKAGING}/${ORDOVAN_ID}.desktop DESTINATION share/applications)
install(FILES ${ORDOVAN_PACKAGING}/${ORDOVAN_ID}.metainfo.xml DESTINATION share/metainfo)
# The menu's icons are the same renders the interface embeds.
foreach(size 16 32 64 128 192 256 512)
  install(FILES ${ORDOVAN_UI_DIST}/icon-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${ORDOVAN_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/ui/public/brand/ordovan-mark.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${ORDOVAN_ID}.svg)
install(FILES ${ORDOVAN_PACKAGING}/completion/ordovan ${ORDOVAN_PACKAGING}/completion/ordovan-line
        DESTINATION share/bash-completion/completions)
install(FILES ${ORDOVAN_PACKAGING}/ordovan-line.service DESTINATION lib/systemd/system)
install(FILES ${ORDOVAN_PACKAGING}/ordovan-backup.service ${ORDOVAN_PACKAGING}/ordovan-backup.timer
        DESTINATION lib/systemd/user)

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
install(FILES ${ORDOVAN_PACKAGING_OUT}/ordovan.1.gz ${ORDOVAN_PACKAGING_OUT}/ordovan-line.1.gz DESTINATION share/man/man1)
install(FILES ${ORDOVAN_PACKAGING}/copyright ${ORDOVAN_PACKAGING_OUT}/changelog.gz DESTINATION share/doc/ordovan)
install(FILES ${CMAKE_SOURCE_DIR}/ui/node_modules/@fontsource/newsreader/LICENSE DESTINATION share/doc/ordovan
        RENAME OFL-1.1.txt)
# The nickname table compiled into the executable comes from a table under the Apache License 2.0.
install(FILES ${CMAKE_SOURCE_DIR}/src/analysis/nickname_table.LICENSE DESTINATION share/doc/ordovan
        RENAME Apache-2.0.txt)

set(CPACK_GENERATOR DEB)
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
# libical is opened only when a calendar is written (see CMakeLists.txt), so dpkg-shlibdeps
# cannot see it; the package names it itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libical3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "legal intake and matter records for small law firms")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ordovan turns every call that reaches a firm into a matter file: the
transcript is read; the caller's facts, parties and dates are extracted with
citations to transcript lines; candidate deadlines are proposed; every party
is checked for conflicts against every other matter; and the call is
qualified with a next action. Attorneys work the matter in a desktop window
and export PDFs and ZIP bundles with a SHA-256 manifest. Records stay on the
user's computer.

The package also holds ordovan-line, the intake-line service a firm can run
on its own host, with a sandboxed systemd unit (installed disabled).")
include(CPack)

# The package built and checked (lintian, desktop-file-validate, appstreamcli, systemd-analyze,
# man, the extracted tree running; as root in CI a real install and removal).
add_test(NAME package COMMAND ${CMAKE_SOURCE_DIR}/tests/package_check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS package)
