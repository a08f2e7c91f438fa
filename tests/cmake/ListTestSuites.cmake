# Run after a test program is built: writes one ctest entry for each of its test
# suites, which runs that suite's cases in one process. An entry's cost is its
# number of cases, so ctest starts the largest suites first. A program whose
# cases are each long (CASE_COST given) has one entry a case instead, of that
# cost, so that its cases start before the rest and run beside each other.
execute_process(COMMAND ${TEST_PROGRAM} --gtest_list_tests
                WORKING_DIRECTORY ${TEST_WORKING_DIR}
                TIMEOUT 60
                RESULT_VARIABLE result
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE ${TEST_SUITES_FILE})
  message(FATAL_ERROR "${TEST_PROGRAM} failed to list its tests (${result}):\n${listing}${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  # Type and value parameters follow a '#'; names hold no spaces.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    set(cases_${suite})
  elseif(line MATCHES "^  ([^ ]+)$" AND DEFINED suite)
    list(APPEND cases_${suite} ${CMAKE_MATCH_1})
  endif()
endforeach()

string(REPLACE "," ";" serial_suites "${TEST_SERIAL_SUITES}")
set(content "")
function(add_entry name filter cost suite)
  # A script run by -P keeps the old policies, so no IN_LIST.
  list(FIND serial_suites ${suite} found)
  set(serial FALSE)
  if(found GREATER -1)
    set(serial TRUE)
  endif()
  string(APPEND content
         "add_test([==[${TEST_TARGET}:${name}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${TEST_TARGET}:${name}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]"
         " COST ${cost} RUN_SERIAL ${serial}"
         " ENVIRONMENT_MODIFICATION [==[PATH=path_list_prepend:${TEST_PATH_PREPEND}]==])\n")
  set(content "${content}" PARENT_SCOPE)
endfunction()
foreach(suite IN LISTS suites)
  # gtest runs no disabled case, nor any case of a disabled suite.
  if(suite MATCHES "^DISABLED_|/DISABLED_")
    continue()
  endif()
  list(FILTER cases_${suite} EXCLUDE REGEX "^DISABLED_")
  if(NOT cases_${suite})
    continue()
  endif()
  if(TEST_CASE_COST)
    foreach(case IN LISTS cases_${suite})
      add_entry(${suite}.${case} ${suite}.${case} ${TEST_CASE_COST} ${suite})
    endforeach()
  else()
    list(LENGTH cases_${suite} count)
    add_entry(${suite} ${suite}.* ${count} ${suite})
  endif()
endforeach()
file(WRITE ${TEST_SUITES_FILE} "${content}")
