# The Windows build (scripts/build-windows): the same layers from the same sources, cross-built
# with cmake/windows.cmake against the static prefix of scripts/windows-deps. Units named
# *_windows.cpp stand in for the *_posix.cpp and *_linux.cpp ones (see ordovan_layer); the layers
# whose system services are not yet ported to Windows are not built here, and their suites are
# not run.
if(NOT ORDOVAN_WINDOWS_PREFIX)
  message(FATAL_ERROR "the Windows build needs ORDOVAN_WINDOWS_PREFIX (scripts/build-windows sets it)")
endif()
set(CMAKE_PREFIX_PATH ${ORDOVAN_WINDOWS_PREFIX})
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
find_library(DATE_TZ_LIB NAMES date-tz REQUIRED)
find_path(DATE_TZ_INCLUDE date/tz.h REQUIRED)
find_package(GTest REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
# Debian's MinGW zlib, the archive rather than its DLL.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
# The static archives of the prefix with the system libraries each needs.
set(W ${ORDOVAN_WINDOWS_PREFIX}/lib)
add_library(ordovan_win_crypto INTERFACE)
target_include_directories(ordovan_win_crypto INTERFACE ${ORDOVAN_WINDOWS_PREFIX}/include)
target_link_libraries(ordovan_win_crypto INTERFACE ${W}/libcrypto.a ws2_32 crypt32 bcrypt advapi32 user32)
add_library(ordovan_win_curl INTERFACE)
target_compile_definitions(ordovan_win_curl INTERFACE CURL_STATICLIB)
target_link_libraries(ordovan_win_curl INTERFACE ${W}/libcurl.a ws2_32 crypt32 bcrypt secur32 wldap32 iphlpapi normaliz)
add_library(ordovan_win_pq INTERFACE)
target_link_libraries(ordovan_win_pq INTERFACE ${W}/libpq.a ${W}/libpgcommon.a ${W}/libpgport.a
  ${W}/libssl.a ordovan_win_crypto secur32 ws2_32 shell32)

set(ORDOVAN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wno-sign-conversion)
if(ORDOVAN_WERROR)
  list(APPEND ORDOVAN_WARNINGS -Werror)
endif()

include(cmake/layers.cmake)
add_library(ordovan_common INTERFACE)
target_include_directories(ordovan_common INTERFACE src ${DATE_TZ_INCLUDE})
# No system zone database on Windows: date/tz reads the tzdata files shipped beside the program.
target_compile_definitions(ordovan_common INTERFACE
  ORDOVAN_VERSION="${PROJECT_VERSION}" ORDOVAN_APP_URL="${ORDOVAN_APP_URL}" USE_OS_TZDB=0
  HAS_REMOTE_API=0 AUTO_DOWNLOAD=0 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
  _WIN32_WINNT=0x0A00)

# ordovan_layer as the Linux build has it (CMakeLists.txt): the units of src/<layer>/ for this
# system, linked to the layers of its row. The include check runs in the Linux build.
function(ordovan_layer layer)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
  foreach(excluded ${ARGN})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${layer}/${excluded})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "_(posix|linux)\\.cpp$")
  add_library(ordovan_${layer} STATIC ${sources})
  target_compile_options(ordovan_${layer} PRIVATE ${ORDOVAN_WARNINGS})
  target_link_libraries(ordovan_${layer} PUBLIC ordovan_common)
  foreach(used ${ORDOVAN_USES_${layer}})
    if(used IN_LIST ORDOVAN_LAYERS)
      target_link_libraries(ordovan_${layer} PUBLIC ordovan_${used})
    endif()
  endforeach()
endfunction()

ordovan_layer(text)
set_source_files_properties(src/text/posix_zone.cpp PROPERTIES COMPILE_OPTIONS "-std=c++17")
target_link_libraries(ordovan_text PUBLIC PkgConfig::UTF8PROC ${DATE_TZ_LIB} Threads::Threads
  shell32 PRIVATE PkgConfig::PCRE2)
ordovan_layer(records)
target_link_libraries(ordovan_records PUBLIC nlohmann_json::nlohmann_json)
ordovan_layer(analysis)
ordovan_layer(workspace)
target_link_libraries(ordovan_workspace PUBLIC PkgConfig::SQLITE3
  PRIVATE ordovan_win_curl ordovan_win_crypto ordovan_win_pq crypt32)
# The calendar writer needs libical, which the prefix does not hold: calendar_file_windows.cpp
# refuses instead.
ordovan_layer(deliverables calendar_file.cpp)
target_link_libraries(ordovan_deliverables PRIVATE ZLIB::ZLIB ordovan_win_crypto shell32 ole32)
ordovan_layer(app)

# The interface as the Linux build embeds it (generated/embedded_assets.cpp: the bundle, the
# quick-start guide and the icons, made by tools that run on the build machine).
set(ORDOVAN_HOST_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "The Linux build whose embedded interface is used")
set(ORDOVAN_EMBEDDED_ASSETS ${ORDOVAN_HOST_BUILD}/generated/embedded_assets.cpp)
if(NOT EXISTS ${ORDOVAN_EMBEDDED_ASSETS})
  message(FATAL_ERROR "no ${ORDOVAN_EMBEDDED_ASSETS}: build the Linux program first (scripts/build)")
endif()
# Browser mode's server: cpp-httplib as a header, over Windows sockets; the window is an
# app-mode browser window (desktop/window_windows.cpp), not the GTK module.
add_library(ordovan_win_httplib INTERFACE)
target_link_libraries(ordovan_win_httplib INTERFACE ws2_32 mswsock)
ordovan_layer(shell desktop/window_loader.cpp desktop/gtk_webkit.cpp desktop/form_parts.cpp
  desktop/blob_stream.cpp)
target_sources(ordovan_shell PRIVATE ${ORDOVAN_EMBEDDED_ASSETS})
target_link_libraries(ordovan_shell PUBLIC ordovan_win_httplib
  PRIVATE PkgConfig::BROTLI ordovan_win_crypto shell32 ole32)

ordovan_layer(cli main.cpp)

# Each program carries its version resource, the application manifest (UTF-8 as the process's
# code page, paths longer than MAX_PATH, per-monitor DPI) and the icon made from the bundled PNGs.
enable_language(RC)
find_program(NODE_EXECUTABLE node REQUIRED)
set(ORDOVAN_ICONS ${ORDOVAN_HOST_BUILD}/ui/dist)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/ordovan.ico
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_ico.mjs ${CMAKE_BINARY_DIR}/ordovan.ico
          ${ORDOVAN_ICONS}/icon-16.png ${ORDOVAN_ICONS}/icon-32.png ${ORDOVAN_ICONS}/icon-64.png
          ${ORDOVAN_ICONS}/icon-128.png ${ORDOVAN_ICONS}/icon-256.png
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/make_ico.mjs ${ORDOVAN_ICONS}/icon-256.png
  COMMENT "Packing the icon" VERBATIM)
string(REPLACE "." "," ORDOVAN_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(ORDOVAN_VERSION_QUAD "${PROJECT_VERSION}.0")
configure_file(packaging/windows/ordovan.manifest ${CMAKE_BINARY_DIR}/ordovan.manifest @ONLY)
function(ordovan_windows_program target description)
  set(ORDOVAN_RC_NAME ${target})
  set(ORDOVAN_RC_FILE ${target}.exe)
  set(ORDOVAN_RC_DESCRIPTION ${description})
  set(ORDOVAN_RC_MANIFEST ${CMAKE_BINARY_DIR}/ordovan.manifest)
  set(ORDOVAN_RC_ICON ${CMAKE_BINARY_DIR}/ordovan.ico)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${CMAKE_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/${target}.rc ${CMAKE_BINARY_DIR}/ordovan.ico)
  set_source_files_properties(${CMAKE_BINARY_DIR}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/ordovan.ico;${CMAKE_BINARY_DIR}/ordovan.manifest")
endfunction()

add_executable(ordovan src/cli/main.cpp)
target_compile_options(ordovan PRIVATE ${ORDOVAN_WARNINGS})
target_link_libraries(ordovan PRIVATE ordovan_cli)
ordovan_windows_program(ordovan "Ordovan")

# ordovan-line, the intake-line service, with TLS of its own through the prefix's OpenSSL.
ordovan_layer(line main.cpp)
target_compile_definitions(ordovan_line PUBLIC CPPHTTPLIB_OPENSSL_SUPPORT)
target_link_libraries(ordovan_line PUBLIC ordovan_win_httplib ${W}/libssl.a ordovan_win_crypto)
add_executable(ordovan-line src/line/main.cpp)
target_compile_options(ordovan-line PRIVATE ${ORDOVAN_WARNINGS})
target_link_libraries(ordovan-line PRIVATE ordovan_line)
ordovan_windows_program(ordovan-line "Ordovan intake line")

# The suites of the layers built here, each its own program as on Linux; scripts/test-windows
# runs them under wine.
set(ORDOVAN_WINDOWS_SUITES answers areas assemble calendar conflicts contacts deadlines
  double_metaphone facts holidays name_matching names party_names qualify records regex
  spoken_dates spoken_dates_table summary transcript utf8)
foreach(suite ${ORDOVAN_WINDOWS_SUITES})
  add_executable(${suite}_test tests/${suite}_test.cpp)
  target_compile_options(${suite}_test PRIVATE ${ORDOVAN_WARNINGS})
  target_link_libraries(${suite}_test PRIVATE ordovan_analysis GTest::gtest GTest::gtest_main
    GTest::gmock)
  target_compile_definitions(${suite}_test PRIVATE ORDOVAN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endforeach()
