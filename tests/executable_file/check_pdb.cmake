cmake_minimum_required(VERSION 3.25)
# cmake -DREADOBJ=... -DPDBUTIL=... -DSYMBOLIZER=... -DDEMANGLER=... -DEXECUTABLE=... -DPDB=...
#       -DFUNCTIONS=<name>[;<name>...] -P check_pdb.cmake
# A debugger takes the PDB for an executable only if the GUID and age of the
# executable's CodeView record are the PDB's, and finds it by the file name
# the record names. Each function of FUNCTIONS must then resolve, from the
# address the PDB gives it, back to itself in one of the product's sources.

function(run output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}): ${error}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The CodeView record: its GUID as the 16 bytes of the file, its age, the PDB's name.
run(record ${READOBJ} --coff-debug-directory ${EXECUTABLE})
if(NOT record MATCHES "PDBGUID: \\(([0-9A-F ]+)\\)[ \n]+PDBAge: ([0-9]+)[ \n]+PDBFileName: ([^\n]+)")
  message(FATAL_ERROR "${EXECUTABLE} has no CodeView record:\n${record}")
endif()
string(REPLACE " " "" record_guid "${CMAKE_MATCH_1}")
set(record_age ${CMAKE_MATCH_2})
string(STRIP "${CMAKE_MATCH_3}" record_name)
cmake_path(GET PDB FILENAME pdb_name)
if(NOT record_name STREQUAL pdb_name)
  message(FATAL_ERROR "${EXECUTABLE} names its PDB ${record_name}, not ${pdb_name} by file name only")
endif()

# The PDB's GUID as text: the first three fields are little-endian in the file.
run(summary ${PDBUTIL} dump --summary ${PDB})
if(NOT summary MATCHES "Age: ([0-9]+)[ \n]+GUID: {([0-9A-F]+)-([0-9A-F]+)-([0-9A-F]+)-([0-9A-F]+)-([0-9A-F]+)}")
  message(FATAL_ERROR "${PDB}: no age and GUID in its summary:\n${summary}")
endif()
set(pdb_age ${CMAKE_MATCH_1})
set(little_endian "${CMAKE_MATCH_2};${CMAKE_MATCH_3};${CMAKE_MATCH_4}")
set(pdb_guid_tail "${CMAKE_MATCH_5}${CMAKE_MATCH_6}")
set(pdb_guid "")
foreach(field IN LISTS little_endian)
  string(REGEX MATCHALL ".." pairs "${field}")
  list(REVERSE pairs)
  string(APPEND pdb_guid ${pairs})
endforeach()
string(APPEND pdb_guid "${pdb_guid_tail}")
message(STATUS "${record_name}: executable GUID ${record_guid} age ${record_age}, PDB GUID ${pdb_guid} age ${pdb_age}")
if(NOT record_guid STREQUAL pdb_guid OR NOT record_age STREQUAL pdb_age)
  message(FATAL_ERROR "${PDB} does not belong to ${EXECUTABLE}")
endif()

# Each function's procedure record, at section:offset, and its address relative
# to the image from the executable's section table.
run(symbols ${PDBUTIL} dump --symbols ${PDB})
run(sections ${READOBJ} --sections ${EXECUTABLE})
foreach(function IN LISTS FUNCTIONS)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${function}")
  if(NOT symbols MATCHES "S_GPROC32 [^\n]*`${pattern}`\n[^\n]*addr = ([0-9]+):([0-9]+)")
    message(FATAL_ERROR "${PDB} has no procedure ${function}")
  endif()
  math(EXPR section "${CMAKE_MATCH_1}")
  set(offset ${CMAKE_MATCH_2})
  if(NOT sections MATCHES "Number: ${section}\n[^\n]*\n[^\n]*\n[ ]*VirtualAddress: (0x[0-9A-F]+)")
    message(FATAL_ERROR "${EXECUTABLE} has no section ${section}")
  endif()
  math(EXPR address "${CMAKE_MATCH_1} + ${offset}" OUTPUT_FORMAT HEXADECIMAL)
  # The x86 symbolizer leaves C++ names mangled; the demangler takes either.
  run(resolved ${SYMBOLIZER} --relative-address --obj=${EXECUTABLE} ${address})
  string(REGEX MATCH "^([^\n]*)\n([^\n]*)" resolved "${resolved}")
  set(location "${CMAKE_MATCH_2}")
  run(name ${DEMANGLER} "${CMAKE_MATCH_1}")
  string(STRIP "${name}" name)
  message(STATUS "${function} at ${address}: ${name} ${location}")
  if(NOT name MATCHES "^${pattern}(\\(.*\\))?$" OR NOT location MATCHES "^/orviZILCAMSub/src/.+:[1-9][0-9]*:")
    message(FATAL_ERROR "${function} at ${address} of ${EXECUTABLE} resolves to ${name} ${location}")
  endif()
endforeach()
