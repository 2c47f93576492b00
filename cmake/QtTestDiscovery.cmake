# One ctest entry per Qt Test function, read from the test program itself when ctest starts, so
# that a new test function always runs and a removed one never lingers.
#
#   zorvane_add_qt_tests(TARGET exe PREFIX name.
#                        [EXCLUDE function...]
#                        [PROPERTIES property value ...])
#
# Each function that `exe -functions` lists becomes the test PREFIX<function>, which runs
# `exe <function>`, with the given test properties. Functions that need a set-up of their own
# (another display, another environment) go in EXCLUDE and are registered by hand. A value may be
# a list ("A=1;B=2"): each argument after PROPERTIES is kept whole. A function that calls QSKIP
# shows as skipped in ctest, not as passed.
# When the program cannot list its functions, one failing test PREFIXlist_functions says so.

function(zorvane_add_qt_tests)
  set(target "")
  set(prefix "")
  set(exclude "")
  set(properties " SKIP_REGULAR_EXPRESSION [==[SKIP   : ]==]")
  set(mode "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 0 ${last})
    set(arg "${ARGV${i}}")
    if(mode STREQUAL "PROPERTIES")
      # Bracket arguments keep a list value whole in the generated file.
      string(APPEND properties " [==[${arg}]==]")
    elseif(arg STREQUAL "TARGET" OR arg STREQUAL "PREFIX" OR arg STREQUAL "EXCLUDE"
           OR arg STREQUAL "PROPERTIES")
      set(mode "${arg}")
    elseif(mode STREQUAL "TARGET")
      set(target "${arg}")
    elseif(mode STREQUAL "PREFIX")
      set(prefix "${arg}")
    elseif(mode STREQUAL "EXCLUDE")
      list(APPEND exclude "${arg}")
    else()
      message(FATAL_ERROR "zorvane_add_qt_tests: unexpected argument '${arg}'")
    endif()
  endforeach()
  if(NOT target OR NOT prefix)
    message(FATAL_ERROR "zorvane_add_qt_tests: TARGET and PREFIX are required")
  endif()

  set(set_properties "  set_tests_properties(\"\${name}\" PROPERTIES ${properties})\n")
  # One script a registration: a program may be registered twice (another prefix, environment).
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_${prefix}qt_tests.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT "\
set(exe [==[$<TARGET_FILE:${target}>]==])
set(prefix [==[${prefix}]==])
set(exclude [==[${exclude}]==])
execute_process(
  COMMAND [==[${CMAKE_COMMAND}]==] -E env QT_QPA_PLATFORM=offscreen \"\${exe}\" -functions
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
string(REGEX MATCHALL \"[A-Za-z_][A-Za-z0-9_]*\\\\(\\\\)\" functions \"\${listing}\")
if(NOT result EQUAL 0 OR NOT functions)
  message(WARNING \"\${exe} -functions failed (\${result}): \${errors}\")
  add_test([==[${prefix}list_functions]==] [==[${CMAKE_COMMAND}]==] -E false)
  return()
endif()
foreach(fn IN LISTS functions)
  string(REPLACE \"()\" \"\" fn \"\${fn}\")
  list(FIND exclude \"\${fn}\" excluded)
  if(NOT excluded EQUAL -1)
    continue()
  endif()
  set(name \"\${prefix}\${fn}\")
  add_test(\"\${name}\" \"\${exe}\" \"\${fn}\")
${set_properties}endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
