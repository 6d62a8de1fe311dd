# The shipped programs, declared once. camsub_add_shipped_program defines one
# and registers it; everything that concerns the shipped programs reads that
# registry (the global property CAMSUB_SHIPPED_PROGRAMS, and the file
# shipped-programs.txt in the build folder, one installed path per line): the
# checks of the executable files (tests/executable_file), the packages
# (cmake/package/prepare_packages.cmake) and scripts/test.
#
# What is installed is what ships: each binary is installed stripped of its
# debug information and symbol table, aligned for a signature
# (package/align_for_signature.py); a shipped program also carries a debug
# link (name and CRC-32) to its symbols/<name>.debug, installed beside it as
# the component `symbols`. The binaries in the build's bin/ folder keep their
# debug information for debugging the build and for the tests.
set(CAMSUB_SHIPPED_PROGRAMS_FILE ${CMAKE_BINARY_DIR}/shipped-programs.txt)
add_custom_target(camsub_shipped ALL)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/symbols)

# camsub_install_stripped(<target> DESTINATION <folder> COMPONENT <component>
#                         [SYMBOLS]): installs the target's binary stripped and
# aligned, as it ships; with SYMBOLS its debug information is written to
# symbols/<name>.debug, linked from the binary and installed beside it as the
# component `symbols`.
function(camsub_install_stripped target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SYMBOLS" "DESTINATION;COMPONENT" "")
  camsub_binary_name(${target} output_name file_name)
  set(stripped ${CMAKE_BINARY_DIR}/stripped/${arg_DESTINATION}/${file_name})
  set(commands)
  set(outputs ${stripped})
  set(link)
  if(arg_SYMBOLS)
    set(symbols ${CMAKE_BINARY_DIR}/symbols/${output_name}.debug)
    list(APPEND outputs ${symbols})
    # objcopy stamps what it writes with SOURCE_DATE_EPOCH, else with the time
    # of the build; 0 is the linked executable's own.
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
      ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${symbols})
    set(link --add-gnu-debuglink=${symbols})
    install(FILES ${symbols} DESTINATION ${arg_DESTINATION} COMPONENT symbols)
  endif()
  # The shipped binary carries the release's time (cmake/Version.cmake).
  set(epoch ${CAMSUB_SOURCE_DATE_EPOCH})
  if(epoch STREQUAL "")
    set(epoch 0)
  endif()
  add_custom_command(OUTPUT ${outputs}
    ${commands}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
            ${CMAKE_OBJCOPY} --strip-all ${link} $<TARGET_FILE:${target}> ${stripped}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/package/align_for_signature.py ${stripped}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/package/align_for_signature.py
    COMMENT "Shipped form of ${file_name}"
    VERBATIM)
  add_custom_target(${target}_stripped DEPENDS ${outputs})
  add_dependencies(camsub_shipped ${target}_stripped)
  install(PROGRAMS ${stripped} DESTINATION ${arg_DESTINATION} COMPONENT ${arg_COMPONENT})
endfunction()

# camsub_add_shipped_program(<name> [LIBRARY] DESCRIPTION <text>
#                            SOURCES <file>... [LINK <target>...]):
# a shipped console executable <name>.exe (entry wmain), or with LIBRARY a
# DLL <name>.dll, built from SOURCES with the product's options, linked
# statically to LINK and the C and C++ runtimes, with its version resource
# (and an executable with its manifest), into the bin folder; registered,
# installed stripped into bin/ (component `product`) with its symbols
# (component `symbols`), and its file checked by tests/executable_file.
function(camsub_add_shipped_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LIBRARY" "DESCRIPTION" "SOURCES;LINK")
  if(arg_LIBRARY)
    add_library(${name} SHARED ${arg_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -static)
  else()
    add_executable(${name} ${arg_SOURCES})
    target_link_options(${name} PRIVATE -municode -static)
  endif()
  camsub_add_program_resources(${name} DESCRIPTION "${arg_DESCRIPTION}")
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  target_compile_options(${name} PRIVATE ${CAMSUB_PRODUCT_OPTIONS} $<$<COMPILE_LANGUAGE:C,CXX>:-g>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  camsub_install_stripped(${name} DESTINATION bin COMPONENT product SYMBOLS)
  set_property(GLOBAL APPEND PROPERTY CAMSUB_SHIPPED_PROGRAMS ${name})
endfunction()

# The product's code is compiled with debug information, also in the
# libraries the shipped programs link.
function(camsub_targets_under directory output)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    camsub_targets_under(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${output} ${targets} PARENT_SCOPE)
endfunction()

function(camsub_finish_shipped_programs)
  camsub_targets_under(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    cmake_path(IS_PREFIX CAMSUB_PRODUCT_SOURCE_DIR "${source_dir}" in_product)
    if(in_product AND type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-g>)
    endif()
  endforeach()
  get_property(programs GLOBAL PROPERTY CAMSUB_SHIPPED_PROGRAMS)
  set(paths)
  foreach(program ${programs})
    camsub_binary_name(${program} name file_name)
    string(APPEND paths "bin/${file_name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CAMSUB_SHIPPED_PROGRAMS_FILE} CONTENT "${paths}")
endfunction()

set(CAMSUB_PRODUCT_SOURCE_DIR ${PROJECT_SOURCE_DIR}/src)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL camsub_finish_shipped_programs)
