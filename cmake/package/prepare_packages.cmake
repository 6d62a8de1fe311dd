# CPack runs this in its staging folder after installing the components and
# before zipping them (CPACK_PRE_BUILD_SCRIPTS). The components hold the
# binaries as the build installs them, already stripped and aligned
# (cmake/ShippedPrograms.cmake): the product's bin/ holds exactly the shipped
# programs of the registry. With CAMSUB_SIGN_PKCS12 and
# CAMSUB_SIGN_PASSWORD_FILE in the environment, every shipped executable and
# library is then Authenticode-signed; with CAMSUB_SIGN_TIMESTAMP_URL as well,
# the signatures are time-stamped there.
set(staging ${CPACK_TEMPORARY_DIRECTORY})

# The time of every zip entry is the release's time; zip entries hold local time.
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

file(STRINGS ${CPACK_CAMSUB_SHIPPED_PROGRAMS_FILE} registered)
list(TRANSFORM registered PREPEND ${staging}/product/)
file(GLOB staged ${staging}/product/bin/*.exe ${staging}/product/bin/*.dll)
list(SORT registered)
list(SORT staged)
if(NOT registered OR NOT registered STREQUAL staged)
  message(FATAL_ERROR "The product package must hold the registered shipped programs\n"
    "  registered: ${registered}\n  staged: ${staged}")
endif()
file(GLOB_RECURSE binaries ${staging}/product/*.exe ${staging}/product/*.dll
  ${staging}/testbed/*.exe ${staging}/testbed/*.dll)

# Signing asked for is signing done: a missing or unreadable file fails the
# packages instead of leaving them unsigned.
if(DEFINED ENV{CAMSUB_SIGN_PKCS12} OR DEFINED ENV{CAMSUB_SIGN_PASSWORD_FILE})
  foreach(variable CAMSUB_SIGN_PKCS12 CAMSUB_SIGN_PASSWORD_FILE)
    if(NOT DEFINED ENV{${variable}} OR NOT EXISTS "$ENV{${variable}}" OR IS_DIRECTORY "$ENV{${variable}}")
      message(FATAL_ERROR "Signing needs CAMSUB_SIGN_PKCS12 and CAMSUB_SIGN_PASSWORD_FILE naming "
        "files; ${variable} is \"$ENV{${variable}}\"")
    endif()
  endforeach()
  set(timestamp)
  if(DEFINED ENV{CAMSUB_SIGN_TIMESTAMP_URL})
    set(timestamp -ts $ENV{CAMSUB_SIGN_TIMESTAMP_URL})
  endif()
  foreach(binary ${binaries})
    run(osslsigncode sign -pkcs12 $ENV{CAMSUB_SIGN_PKCS12} -readpass $ENV{CAMSUB_SIGN_PASSWORD_FILE}
      -h sha256 -n "${CPACK_CAMSUB_PRODUCT_NAME}" ${timestamp} -in ${binary} -out ${binary}.signed)
    file(RENAME ${binary}.signed ${binary})
  endforeach()
endif()
