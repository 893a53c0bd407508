# zemra_test(): the one way a test is made and registered, so that every test carries a kind
# (`ctest -L unit|db|e2e|browser`), a time-out and the test build's warning flags.
#
#   zemra_test(<target> LABELS <kind>... [TIMEOUT <s>] SOURCES <file>... [LIBS <lib>...]
#              [DEFINITIONS <def>...] [DEPENDS <target>...] [PRE_TEST] [PROPERTIES <name> <value>...])
#     a gtest program, its cases found by gtest_discover_tests (after the build; PRE_TEST: when ctest
#     starts, for programs that cannot run at build time)
#   zemra_test(<name> LABELS <kind>... [TIMEOUT <s>] COMMAND <program> <arg>... [ENVIRONMENT <VAR=value>...]
#              [PROPERTIES <name> <value>...])
#     one test that runs a command (a Python or node test, a benchmark's smoke run)
#   zemra_test(<target> WINDOWS_PROGRAM SOURCES <file>... [LIBS <lib>...])
#     a test program of the Windows cross build: built into bin/, run under Wine by scripts/test-windows
#
# The kinds: unit (no database, no server or peer process, no browser: `ctest -L unit` takes seconds),
# db (the test databases of scripts/test-db), e2e (starts servers, peers or the zemra program),
# browser (a real browser). Any further label (serve, mail, bench, ...) narrows a run further.

set(ZEMRA_TEST_KINDS unit db e2e browser)
# Warnings are errors in test code (and only there: the product's own flags stay as they are),
# narrowing conversions included.
set(ZEMRA_TEST_WARNINGS -Wall -Wextra -Wconversion -Werror)
# The time-out of a single test (one gtest case) that names none, by its first kind.
set(ZEMRA_TEST_TIMEOUT_unit 60)
set(ZEMRA_TEST_TIMEOUT_db 120)
set(ZEMRA_TEST_TIMEOUT_e2e 300)
set(ZEMRA_TEST_TIMEOUT_browser 300)

# The test build's warning flags on a target made of test code (a test program or a helper library).
function(zemra_test_flags target)
  target_compile_options(${target} PRIVATE ${ZEMRA_TEST_WARNINGS})
endfunction()

function(zemra_test name)
  cmake_parse_arguments(ARG "PRE_TEST;WINDOWS_PROGRAM" "TIMEOUT"
                        "LABELS;SOURCES;LIBS;DEFINITIONS;DEPENDS;COMMAND;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zemra_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  # A build without tests (ZEMRA_TESTS) makes no test, whatever folder asks for one.
  if(NOT ZEMRA_BUILD_TESTS)
    return()
  endif()

  if(ARG_WINDOWS_PROGRAM)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    zemra_test_flags(${name})
    set_target_properties(${name} PROPERTIES
      ZEMRA_WINDOWS_PROGRAM ON
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    return()
  endif()

  set(kind "")
  foreach(label ${ARG_LABELS})
    if(label IN_LIST ZEMRA_TEST_KINDS)
      set(kind ${label})
      break()
    endif()
  endforeach()
  if(NOT kind)
    message(FATAL_ERROR "zemra_test(${name}): LABELS needs one of ${ZEMRA_TEST_KINDS}")
  endif()
  set(timeout ${ARG_TIMEOUT})
  if(NOT timeout)
    set(timeout ${ZEMRA_TEST_TIMEOUT_${kind}})
  endif()

  if(ARG_COMMAND)
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
    if(ARG_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    return()
  endif()

  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  zemra_test_flags(${name})
  set(mode POST_BUILD)
  if(ARG_PRE_TEST)
    set(mode PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE ${mode} DISCOVERY_TIMEOUT 30
                       PROPERTIES TIMEOUT ${timeout} ${ARG_PROPERTIES})
  # The labels are set on the discovered cases by a file of their own that ctest reads after the
  # cases' own: gtest_discover_tests passes each property value on as a single word, so it cannot
  # give a test more than one label.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
