# cmake -DBUILD=<build> -DPOINTER_SIZE=<4|8> -DCONSUMER=<consumer project> -DTOOLCHAIN=<toolchain file>
#       -DWORK=<folder> [-DRUN=<wine/run> -DSIMULATOR=<ORVIZIL_CAM.dll> -DSCENARIO=<scenario>] -P consumer_test.cmake
# camsub_client as an integrator takes it: the product component of BUILD
# installed into WORK (emptied first), the consumer project configured against
# that tree alone (find_package) with the same toolchain, and built. With RUN,
# its DLL parent runs command 5 under Wine from the installed bin/ folder,
# beside the subprogram and the simulator, and must list the scenario's
# cameras. The package's version file takes the versions of its major version
# up to its own, from a project of its architecture only.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
set(tree ${WORK}/installed)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${tree} --component product
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK}/consumer -G Ninja
  -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${tree}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/consumer COMMAND_ERROR_IS_FATAL ANY)

# The version file, asked as find_package asks it: the package's own version,
# an earlier minor one, a later one and the next major one, from a project of
# its architecture and of the other one.
set(version_file ${tree}/lib/cmake/camsub_client/camsub_client-config-version.cmake)
set(CMAKE_SIZEOF_VOID_P ${POINTER_SIZE})
include(${version_file})
set(package_version ${PACKAGE_VERSION})
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" own "${package_version}")
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
math(EXPR next_minor "${minor} + 1")
math(EXPR next_major "${major} + 1")
math(EXPR other_size "12 - ${POINTER_SIZE}")
foreach(case "${POINTER_SIZE} ${own} found" "${POINTER_SIZE} ${major}.0 found"
             "${POINTER_SIZE} ${major}.${next_minor} refused" "${POINTER_SIZE} ${next_major}.0 refused"
             "${other_size} ${own} refused")
  separate_arguments(case UNIX_COMMAND "${case}")
  list(GET case 0 CMAKE_SIZEOF_VOID_P)
  list(GET case 1 PACKAGE_FIND_VERSION)
  list(GET case 2 expected)
  string(REPLACE "." ";" parts ${PACKAGE_FIND_VERSION})
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  unset(PACKAGE_VERSION_UNSUITABLE)
  unset(PACKAGE_VERSION_COMPATIBLE)
  include(${version_file})
  set(found refused)
  if(PACKAGE_VERSION_COMPATIBLE AND NOT PACKAGE_VERSION_UNSUITABLE)
    set(found found)
  endif()
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "version ${package_version} (${POINTER_SIZE}-byte pointers), asked for "
                        "${PACKAGE_FIND_VERSION} by a project with ${CMAKE_SIZEOF_VOID_P}-byte pointers: "
                        "${found}, not ${expected}")
  endif()
endforeach()

if(DEFINED RUN)
  file(COPY ${WORK}/consumer/consumer.exe ${SIMULATOR} DESTINATION ${tree}/bin)
  file(COPY_FILE ${SCENARIO} ${tree}/bin/ORVIZIL_CAM.scenario)
  execute_process(COMMAND ${RUN} ${tree}/bin/consumer.exe RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the consumer's run failed (${status}):\n${output}\n${errors}")
  endif()
  string(REPLACE "\r" "" output "${output}")
  foreach(expected "the subprogram reached the block (exit code 0), 3 camera(s)\n" "\nORVI Cam 4K\n"
                   "\nORVI Microscope\n")
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the consumer's run shows no \"${expected}\":\n${output}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${WORK})
