# The installed layout as an integrator unpacks it: testbed/camsub-host.exe,
# with no option at all, runs command 5 against the simulator and its demo
# scenario. Installs the testbed component of BUILD into PREFIX (emptied
# first) and runs it there under Wine through RUN.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component testbed
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed})")
endif()
execute_process(COMMAND ${RUN} ${PREFIX}/testbed/camsub-host.exe -- -d0 -c5
  RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
file(REMOVE_RECURSE ${PREFIX})
foreach(expected "detect 3 camera(s)" "Command 5  DeviceNo 0" "ZC4K-000117" "successFlag  1")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed testbed's run shows no \"${expected}\" (exit code ${exit_code}):\n"
      "${output}\n${errors}")
  endif()
endforeach()
if(NOT exit_code EQUAL 0)
  message(FATAL_ERROR "camsub-host ended with ${exit_code}:\n${output}\n${errors}")
endif()
