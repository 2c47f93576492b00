# Debian's hardening and its reproducible paths, for every optimised build (the package's
# included).
#
# The hardening flags are the release's own: what dpkg-buildflags adds with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all over hardening=-all (Debian 12: stack protector, fortified
# C library calls, format checks, RELRO and immediate binding; Debian 13 adds stack-clash
# protection and, on amd64, control-flow protection). The rest of dpkg-buildflags' output (-O2, -g,
# its path map of the current folder) is the build type's and the path maps' below.
#
# Left out: Debug builds (fortify needs the optimiser, and -Werror turns glibc's warning about it
# into an error) and sanitizer builds (AddressSanitizer replaces the checks fortify makes).
option(ZORVANE_HARDENING "Build with the hardening flags of Debian's dpkg-buildflags" ON)
set(ZORVANE_HARDENING_COMPILE_FLAGS "")
set(ZORVANE_HARDENING_LINK_FLAGS "")

# Flags of dpkg-buildflags for VAR with the given DEB_BUILD_MAINT_OPTIONS, as a list.
function(_zorvane_buildflags var options out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${options} ${ZORVANE_DPKG_BUILDFLAGS}
            --get ${var}
    OUTPUT_VARIABLE flags
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ZORVANE_DPKG_BUILDFLAGS} --get ${var} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# What hardening=+all adds for VAR, in dpkg-buildflags' order.
function(_zorvane_hardening_flags var out)
  _zorvane_buildflags(${var} hardening=+all with)
  _zorvane_buildflags(${var} hardening=-all without)
  if(without)
    list(REMOVE_ITEM with ${without})
  endif()
  set(${out} "${with}" PARENT_SCOPE)
endfunction()

if(ZORVANE_HARDENING AND NOT ZORVANE_SANITIZE)
  find_program(ZORVANE_DPKG_BUILDFLAGS dpkg-buildflags)
  if(ZORVANE_DPKG_BUILDFLAGS)
    _zorvane_hardening_flags(CPPFLAGS cppflags)
    _zorvane_hardening_flags(CXXFLAGS cxxflags)
    _zorvane_hardening_flags(LDFLAGS ldflags)
    set(ZORVANE_HARDENING_COMPILE_FLAGS ${cppflags} ${cxxflags})
    set(ZORVANE_HARDENING_LINK_FLAGS ${ldflags})
    list(JOIN ZORVANE_HARDENING_COMPILE_FLAGS " " compile)
    list(JOIN ZORVANE_HARDENING_LINK_FLAGS " " link)
    message(STATUS "Hardening (dpkg-buildflags; not in Debug builds): ${compile} ${link}")
  else()
    message(WARNING "dpkg-buildflags (package dpkg-dev) not found: the build is not hardened")
  endif()
endif()

set(_zorvane_optimised "$<NOT:$<CONFIG:Debug>>")
add_compile_options("$<${_zorvane_optimised}:${ZORVANE_HARDENING_COMPILE_FLAGS}>")
add_link_options("$<${_zorvane_optimised}:${ZORVANE_HARDENING_LINK_FLAGS}>")

# Two builds in different folders give the same bytes: the source and build folders are written
# as "." into the debug information (whose hash is the binary's build id) and into __FILE__, as
# Debian's own builds do; the build folder is the more specific, so it comes last and wins.
# __DATE__ and __TIME__ are warned about (errors with -Werror).
add_compile_options(
  "$<${_zorvane_optimised}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${PROJECT_BINARY_DIR}=.;-Wdate-time>"
)
