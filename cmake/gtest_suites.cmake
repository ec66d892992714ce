# Lists the GoogleTest suites of a test program as CTest tests, one test per
# suite running all of that suite's tests in one process. Run after each link:
#   cmake -D EXE=<program> -D OUT=<file> -D WORKDIR=<folder> -D ENV=<A=x|B=y> -P gtest_suites.cmake
# Under the sanitizers a process start costs a quarter of a second, more than
# most tests take: one process per test spent more time starting than testing.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0 "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${errors}")
endif()
# A suite line starts in the first column and ends its name with a dot
# ("Suite.", "Prefix/Suite.", "Typed/0.  # TypeParam = int"); test lines are indented.
string(REPLACE "|" ";" ENV "${ENV}")
string(REGEX MATCHALL "(^|\n)[^ \n#][^\n]*" suite_lines "${listing}")
set(content "# Made by gtest_suites.cmake from ${EXE} --gtest_list_tests\n")
set(count 0)
set(seen "")
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  if(NOT line MATCHES "^([^ #]+)\\.( |$)")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  if(suite IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${suite}")
  string(APPEND content "add_test([==[${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
                        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
                        "ENVIRONMENT [==[${ENV}]==])\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no test suites")
endif()
file(WRITE "${OUT}" "${content}")
