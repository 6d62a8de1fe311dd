cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -P check_layers_test.cmake
# cmake/CheckLayers.cmake over fixture graphs, each with the problems it must
# find, no more and no fewer:
# - layers/: each header of the system's that a logic folder includes is a
#   problem, those of the standard library are none, nor is an outside
#   library's header that the folder's own target names, and a Win32 layer
#   includes the system's freely;
# - programs/: a program's folder that sees another program's headers is a
#   problem, and so is a library of src/lib/ that sees a program's; a program's
#   own headers, src/lib/ and include/orvizil are none, and the stand-ins
#   outside src/ may use any program.
function(expect_problems fixture pattern)
  set(fixture "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${fixture}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -DGRAPH=${fixture}/layer_graph.txt
                          -P ${SOURCE_DIR}/cmake/CheckLayers.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REGEX MATCHALL "${pattern}" found "${errors}")
  if(status EQUAL 0 OR NOT found STREQUAL ARGN)
    list(JOIN ARGN "\n  " wanted)
    message(FATAL_ERROR "CheckLayers.cmake over ${fixture} ended with ${status}; expected the problems\n  ${wanted}\n"
                        "it said:\n${errors}")
  endif()
endfunction()

expect_problems(layers "[a-z0-9_/]+\\.cpp includes <[^>]+>"
  "logic/system_headers.cpp includes <windows.h>"
  "logic/system_headers.cpp includes <dbghelp.h>"
  "logic/system_headers.cpp includes <psapi.h>"
  "logic/system_headers.cpp includes <shlobj.h>"
  "logic/system_headers.cpp includes <tlhelp32.h>"
  "logic/system_headers.cpp includes <sys/stat.h>")
expect_problems(programs "[a-z0-9_/]+ sees \"[a-z0-9_/]+\" of [a-z0-9_/]+, another program's folder"
  "src/alpha/win32 sees \"beta/\" of src/beta, another program's folder"
  "src/lib/leaky sees \"alpha/\" of src/alpha, another program's folder")
message(STATUS "every header of the system's outside the Win32 layers is found, and every program's folder "
               "that sees another program's")
