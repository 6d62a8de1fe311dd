cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -DWORK=<folder> -P release_arguments_test.cmake
# Arguments scripts/release cannot honour end it with a message before
# anything is built: its build folders under WORK stay unmade. A release that
# went on would build for minutes; the time limit stops it and fails the case.
# Each case: its arguments, separated by '|'.
set(cases
  "--timestamp-url|http://timestamp.invalid"
  "--check|--timestamp-url|http://timestamp.invalid")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" " " shown "${case}")
  string(REPLACE "|" ";" arguments "${case}")
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CAMSUB_SIGN_PKCS12 --unset=CAMSUB_SIGN_PASSWORD_FILE
                          CAMSUB_BUILD_PREFIX=${WORK}/build/ "${SOURCE_DIR}/scripts/release" ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE message TIMEOUT 60)
  if(status EQUAL 0 OR NOT message MATCHES "--timestamp-url time-stamps signatures and needs --pkcs12 and --password-file; nothing was built"
     OR EXISTS "${WORK}/build")
    list(APPEND failures "scripts/release ${shown}: exit ${status}\n${message}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(JOIN cases ", " shown)
string(REPLACE "|" " " shown "${shown}")
message(STATUS "refused before anything was built: ${shown}")
