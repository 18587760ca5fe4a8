# veyra_add_suite(NAME <name> COMMAND <command...>)
# Registers a test suite with CTest through tests/support/run_suite.sh, so that
# a suite that skipped something is reported as skipped, not as passed.
set(VEYRA_SUITE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../tests/support/run_suite.sh)

function(veyra_add_suite)
    cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
    add_test(NAME ${ARG_NAME} COMMAND ${VEYRA_SUITE_RUNNER} ${ARG_COMMAND})
    set_tests_properties(${ARG_NAME} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
