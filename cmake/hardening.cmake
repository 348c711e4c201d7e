# The distribution's hardening flags, as Debian builds its own packages: dpkg-buildflags with
# every hardening feature on (stack protector strong, _FORTIFY_SOURCE, full RELRO with BIND_NOW;
# PIE is the compiler's default). Its -g and -O2 are left out: the build type chooses those.
# Debian 12's dpkg-buildflags has no control-flow protection yet, so -fcf-protection is added on
# x86-64; the system's start files carry no CET note, so the linker is told to mark the programs
# (every unit of ours has the instrumentation). Not for Debug (_FORTIFY_SOURCE needs optimisation)
# nor for the sanitizer and fuzz builds, whose runtimes replace the fortified functions.
option(ORDOVAN_HARDENING "Build with the distribution's hardening flags (dpkg-buildflags)" ON)
find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)
if(ORDOVAN_HARDENING AND DPKG_BUILDFLAGS_EXECUTABLE AND NOT ORDOVAN_FUZZ AND NOT ORDOVAN_SANITIZE
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(ORDOVAN_HARDENING_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  add_compile_options(${ORDOVAN_HARDENING_CPPFLAGS} ${ORDOVAN_HARDENING_CXXFLAGS})
  add_link_options(${ORDOVAN_HARDENING_LDFLAGS})
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-fcf-protection)
    add_link_options(-Wl,-z,ibt -Wl,-z,shstk)
  endif()
  message(STATUS "Hardening flags: ${ORDOVAN_HARDENING_CPPFLAGS} ${ORDOVAN_HARDENING_CXXFLAGS} ${ORDOVAN_HARDENING_LDFLAGS}")
endif()
