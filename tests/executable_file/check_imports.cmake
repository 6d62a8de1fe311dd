cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DEXECUTABLE=... [-DALLOWED=<dll>;...] -P check_imports.cmake
# A shipped executable is linked statically and must import nothing but the
# system's own DLLs. Of those it imports only the kernel and the C runtime: the
# window, shell and version services are bound at run time, and only where
# they are used, so a camera query does not pay for loading them. ALLOWED
# names the DLLs another executable may import instead.
set(allowed KERNEL32.dll msvcrt.dll)
if(DEFINED ALLOWED)
  set(allowed ${ALLOWED})
endif()

execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXECUTABLE} failed: ${status}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imports found in ${EXECUTABLE}")
endif()
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(STRIP "${dll}" dll)
  message(STATUS "imports ${dll}")
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "${EXECUTABLE} imports ${dll}; allowed: ${allowed}")
  endif()
endforeach()
