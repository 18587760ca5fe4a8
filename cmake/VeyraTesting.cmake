# veyra_add_suite(NAME <name> COMMAND <command...>)
# Registers a test suite with CTest through tests/support/run_suite.sh, so that
# a suite that skipped something is reported as skipped, not as passed.
set(VEYRA_SUITE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../tests/support/run_suite.sh)

# CTest starts the slowest suites first once it has timed them; a fresh clone
# (every CI run) has no times yet and would leave these for the end, where
# they run alone. Longest first.
set(VEYRA_SLOW_SUITES
    tst_system_helper tst_state_file_durability tst_core_proxy_controller
    tst_compact_shell tst_api_client tst_package tst_application_root tst_map_card)

function(veyra_add_suite)
    cmake_parse_arguments(ARG "" "NAME" "COMMAND" ${ARGN})
    add_test(NAME ${ARG_NAME} COMMAND ${VEYRA_SUITE_RUNNER} ${ARG_COMMAND})
    set_tests_properties(${ARG_NAME} PROPERTIES SKIP_RETURN_CODE 77)
    list(FIND VEYRA_SLOW_SUITES ${ARG_NAME} rank)
    if(rank GREATER -1)
        math(EXPR cost "1000 - ${rank} * 10")
        set_tests_properties(${ARG_NAME} PROPERTIES COST ${cost})
    endif()
endfunction()

# veyra_unoptimised_tests(): test programs made in this folder and below are
# compiled without optimisation. The client's code they link keeps its own
# flags; a test source compiles in about two thirds of the time.
macro(veyra_unoptimised_tests)
    add_compile_options($<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:-O0>)
endmacro()
