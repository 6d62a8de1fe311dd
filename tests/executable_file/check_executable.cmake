cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DWINDRES=... -DEXECUTABLE=... -DTYPE=EXECUTABLE|SHARED_LIBRARY
#       -DFORMAT=pei-i386 -DMAGIC=PE32 -DMANIFEST_ARCHITECTURE=x86 -DVERSION=1.0.0
#       -P check_executable.cmake
# What Windows reads from the file before the program runs, read here from the
# file itself: the machine; for an executable, a console program and the
# manifest that asks for no elevation and names the executable's own
# architecture; the version resource.
function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${errors}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

function(expect text needle what)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${EXECUTABLE}: ${what}: no `${needle}`")
  endif()
  message(STATUS "${what}: ${needle}")
endfunction()

run(file_header ${OBJDUMP} -f ${EXECUTABLE})
expect("${file_header}" "file format ${FORMAT}\n" "machine")

run(private_headers ${OBJDUMP} -p ${EXECUTABLE})
expect("${private_headers}" "(${MAGIC})" "optional header")
# windres prints the resources of the file as a resource script.
run(resources ${WINDRES} --input-format=coff --output-format=rc --input=${EXECUTABLE})
if(TYPE STREQUAL "EXECUTABLE")
  expect("${private_headers}" "Subsystem\t\t00000003\t(Windows CUI)" "subsystem")
  expect("${resources}" "1 24 /* RT_MANIFEST */" "manifest resource")
  expect("${resources}" "requestedExecutionLevel level=\"\"asInvoker\"\"" "execution level")
  expect("${resources}" "processorArchitecture=\"\"${MANIFEST_ARCHITECTURE}\"\"" "manifest architecture")
elseif(NOT TYPE STREQUAL "SHARED_LIBRARY")
  message(FATAL_ERROR "TYPE is EXECUTABLE or SHARED_LIBRARY, not `${TYPE}`")
endif()
string(REPLACE "." ", " file_version "${VERSION}")
expect("${resources}" "1 VERSIONINFO\n FILEVERSION ${file_version}, 0" "version resource")
expect("${resources}" "VALUE \"FileVersion\", \"${VERSION}\"" "version text")
