# vidorra_discover_tests(TARGET LABELS label... [TIMEOUT seconds] [SERIAL]
#                        [ENVIRONMENT VAR=value...] [NO_PRETTY_VALUES] [EMULATED_SKIP pattern])
#
# Registers the cases of a GoogleTest program with ctest and gives each the labels that
# `scripts/test -L LABEL` selects by:
#   headless  runs without a display      x11   needs the X server (xvfb-run)
#   cli       runs vidorra-cli or quillon  slow  minutes long (stress)
#   fuzz      replays the fuzz corpora     packaging  the install layout and desktop files
# A cross build runs each program whole under the emulator; EMULATED_SKIP (a gtest filter
# pattern) leaves out there the cases that take minutes under it and test no system code.
# gtest_discover_tests takes its PROPERTIES as one flat list, which splits a list value (two
# labels, two variables) into property names; so the properties are set by a script of our own
# that ctest reads after the discovered cases, from the list of their names.
function(vidorra_discover_tests target)
  cmake_parse_arguments(ARG "SERIAL;NO_PRETTY_VALUES" "TIMEOUT;EMULATED_SKIP" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABELS)
    message(FATAL_ERROR "vidorra_discover_tests(${target}): give LABELS")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each start costs far more than a case: the program runs whole
    # as one ctest entry, and the discovery (one more start at build time) is skipped.
    set(filter)
    if(ARG_EMULATED_SKIP)
      set(filter --gtest_filter=-${ARG_EMULATED_SKIP})
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 ${filter})
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
    if(ARG_TIMEOUT)
      set_tests_properties(${target} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_SERIAL)
      set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(ARG_ENVIRONMENT)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    return()
  endif()
  set(extra)
  if(ARG_NO_PRETTY_VALUES)
    set(extra NO_PRETTY_VALUES)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${extra} TEST_LIST ${target}_CASES)

  set(properties "LABELS [==[${ARG_LABELS}]==]")
  if(ARG_TIMEOUT)
    string(APPEND properties " TIMEOUT ${ARG_TIMEOUT}")
  endif()
  if(ARG_SERIAL)
    string(APPEND properties " RUN_SERIAL TRUE")
  endif()
  if(ARG_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${script} "foreach(name IN LISTS ${target}_CASES)\n  set_tests_properties(\"\${name}\" PROPERTIES ${properties})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# vidorra_label_test(NAME LABELS label... [SERIAL]): the same labels for a test made by add_test.
function(vidorra_label_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "LABELS" ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  if(ARG_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
