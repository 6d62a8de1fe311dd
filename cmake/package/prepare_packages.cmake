# CPack runs this in its staging folder after installing the components and
# before zipping them (CPACK_PRE_BUILD_SCRIPTS). The executables are shipped
# without debug information and symbol table: each product executable gets a
# debug link (name and CRC-32) to its <name>.debug in the symbols component,
# written by the build from the same executable. With CAMSUB_SIGN_PKCS12 and
# CAMSUB_SIGN_PASSWORD_FILE in the environment, every shipped executable and
# library is then Authenticode-signed; with CAMSUB_SIGN_TIMESTAMP_URL as well,
# the signatures are time-stamped there.
set(staging ${CPACK_TEMPORARY_DIRECTORY})

# The time of every zip entry, and the time stamp objcopy writes into the
# executables it rewrites, is the release's time; zip entries hold local time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  if(CPACK_CAMSUB_SOURCE_DATE_EPOCH STREQUAL "")
    message(FATAL_ERROR "No release time: configure from a git checkout or set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CAMSUB_SOURCE_DATE_EPOCH})
endif()
set(ENV{TZ} UTC)

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
endfunction()

file(GLOB product_executables ${staging}/product/bin/*.exe ${staging}/product/bin/*.dll)
foreach(executable ${product_executables})
  cmake_path(GET executable STEM name)
  set(symbols ${staging}/symbols/bin/${name}.debug)
  if(NOT EXISTS ${symbols})
    message(FATAL_ERROR "${name}.exe is shipped, but no symbols were written for it: "
      "is it defined outside src/?")
  endif()
  run(${CPACK_CAMSUB_OBJCOPY} --strip-all --add-gnu-debuglink=${symbols} ${executable})
endforeach()

file(GLOB_RECURSE testbed_binaries ${staging}/testbed/*.exe ${staging}/testbed/*.dll)
foreach(binary ${testbed_binaries})
  run(${CPACK_CAMSUB_OBJCOPY} --strip-all ${binary})
endforeach()

# Signed or not, the files are the same up to the signature.
run(python3 ${CMAKE_CURRENT_LIST_DIR}/align_for_signature.py ${product_executables} ${testbed_binaries})

if(DEFINED ENV{CAMSUB_SIGN_PKCS12})
  set(timestamp)
  if(DEFINED ENV{CAMSUB_SIGN_TIMESTAMP_URL})
    set(timestamp -ts $ENV{CAMSUB_SIGN_TIMESTAMP_URL})
  endif()
  foreach(binary ${product_executables} ${testbed_binaries})
    run(osslsigncode sign -pkcs12 $ENV{CAMSUB_SIGN_PKCS12} -readpass $ENV{CAMSUB_SIGN_PASSWORD_FILE}
      -h sha256 -n "${CPACK_CAMSUB_PRODUCT_NAME}" ${timestamp} -in ${binary} -out ${binary}.signed)
    file(RENAME ${binary}.signed ${binary})
  endforeach()
endif()
