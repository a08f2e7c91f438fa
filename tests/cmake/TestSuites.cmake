# Registers a test program with ctest one entry per test suite: each entry runs
# its suite's cases in one process, so a sanitized program's start-up is paid
# once a suite rather than once a case. The program lists its suites after each
# build; gtest's output in each entry names every case it runs, and a failure
# or a crash names the case it stopped in. A program whose cases each take long
# takes CASE_COST, a rough figure of a case's seconds: it gets one entry a case,
# started before the suites. SERIAL_SUITES name the suites that run alone.
set(TARN_TEST_SUITE_LISTER ${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake)

function(tarn_add_test_suites target working_dir path_prepend)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "CASE_COST" "SERIAL_SUITES")
  string(REPLACE ";" "," serial_suites "${arg_SERIAL_SUITES}")
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_PROGRAM=$<TARGET_FILE:${target}> -D TEST_TARGET=${target}
            -D TEST_WORKING_DIR=${working_dir} -D TEST_PATH_PREPEND=${path_prepend}
            -D TEST_SUITES_FILE=${suites_file} -D TEST_CASE_COST=${arg_CASE_COST}
            -D TEST_SERIAL_SUITES=${serial_suites} -P ${TARN_TEST_SUITE_LISTER}
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # A program that failed to build, or to list its suites, still stands in the
  # list, as a test that fails.
  file(WRITE ${include_file}
       "if(EXISTS \"${suites_file}\")\n"
       "  include(\"${suites_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
