# The product is what is defined under src/: its code is compiled with debug
# information, and the build writes that of each of its executables into
# symbols/<name>.debug (target camsub_symbols), installed as the component
# `symbols`. The packages ship the executables stripped, each tied to its
# symbols by a debug link (cmake/package/prepare_packages.cmake); the
# executables in bin/ keep their debug information for debugging the build.
function(camsub_targets_under directory output)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    camsub_targets_under(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${output} ${targets} PARENT_SCOPE)
endfunction()

function(camsub_split_product_symbols)
  camsub_targets_under(${PROJECT_SOURCE_DIR} targets)
  set(symbol_files)
  foreach(target ${targets})
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    cmake_path(IS_PREFIX CAMSUB_PRODUCT_SOURCE_DIR "${source_dir}" in_product)
    if(NOT in_product OR NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-g>)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY)$")
      get_target_property(name ${target} OUTPUT_NAME)
      if(NOT name)
        set(name ${target})
      endif()
      set(symbols ${CMAKE_BINARY_DIR}/symbols/${name}.debug)
      # objcopy stamps its output with SOURCE_DATE_EPOCH, else with the time
      # of the build; 0 is the linked executable's own.
      add_custom_command(OUTPUT ${symbols}
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
                ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${symbols}
        DEPENDS ${target}
        COMMENT "Symbols of ${name}"
        VERBATIM)
      list(APPEND symbol_files ${symbols})
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/symbols)
  add_custom_target(camsub_symbols ALL DEPENDS ${symbol_files})
  install(FILES ${symbol_files} DESTINATION bin COMPONENT symbols)
endfunction()

set(CAMSUB_PRODUCT_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL camsub_split_product_symbols)
