cmake_minimum_required(VERSION 3.25)
# cmake -DBIN=<folder> -DFILES=<file>;... -DOUTPUT=<file> -P write_sha256.cmake
# Writes "<file> <SHA-256>" for each file, named relative to BIN, with
# coreutils' sha256sum: the end-to-end test compares the program's own hashes
# with these.
set(text "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND sha256sum --binary ${BIN}/${file} OUTPUT_VARIABLE line RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT line MATCHES "^([0-9a-f]+) ")
    message(FATAL_ERROR "sha256sum ${BIN}/${file} failed: ${status}")
  endif()
  string(APPEND text "${file} ${CMAKE_MATCH_1}\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
