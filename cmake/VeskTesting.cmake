# vesk_add_test(<name> LABEL unit|db|gui SOURCES ... LIBS ...)
#
# One QtTest executable per topic. It gets the test entry points and links
# only what LIBS names: the library it tests and the test support it uses
# (vesk_test_db, vesk_test_prompter, ...; see src/testsupport). A `db` test
# needs the template database that the vesk_db_template fixture builds from
# the program's own SQL scripts; it creates its own fresh database from that
# template and drops it after.
function(vesk_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL MATCHES "^(unit|db|gui)$")
    message(FATAL_ERROR "vesk_add_test(${name}): LABEL must be unit, db or gui")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vesk_test_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set(env "VESK_PROGRAM_FOLDER=${CMAKE_BINARY_DIR}/bin" "LC_ALL=C.UTF-8")
  if(T_LABEL STREQUAL "gui")
    list(APPEND env "VESK_GUI_TEST=1")
  endif()
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${env}" TIMEOUT 300)
  # Window tests may open databases too: they wait for the template as well.
  if(T_LABEL STREQUAL "db" OR T_LABEL STREQUAL "gui")
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED vesk_db_template)
  endif()
endfunction()
