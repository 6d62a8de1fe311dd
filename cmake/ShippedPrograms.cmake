# The shipped programs, declared once. camsub_add_shipped_program defines one
# and registers it; everything that concerns the shipped programs reads that
# registry (the global property CAMSUB_SHIPPED_PROGRAMS, and the file
# shipped-programs.txt in the build folder, one installed path per line): the
# checks of the executable files (tests/executable_file), the packages
# (cmake/package/prepare_packages.cmake) and scripts/test.
#
# What is installed is what ships. A shipped program is linked by clang's
# toolchain (lld) with CodeView debug information into bin/<name>.pdb, and its
# linked file is made its shipped form in place: without debug sections, padded
# for a signature (package/align_for_signature.py). So the file the tests run
# is the file the packages hold; its CodeView record names the PDB by file
# name, with the PDB's GUID and age. Installed: the program in bin/ (component
# `product`), its PDB beside it (component `symbols`). The second compiler
# (g++) builds the programs without symbols. The stand-ins are installed as a
# stripped copy (camsub_install_stripped).
set(CAMSUB_SHIPPED_PROGRAMS_FILE ${CMAKE_BINARY_DIR}/shipped-programs.txt)
# camsub_shipped builds everything that is installed; camsub_shipped_programs
# the shipped programs only (what the second compiler builds).
add_custom_target(camsub_shipped ALL)
add_custom_target(camsub_shipped_programs)
add_dependencies(camsub_shipped camsub_shipped_programs)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CAMSUB_DEBUG_INFO_OPTIONS -g -gcodeview)
else()
  set(CAMSUB_DEBUG_INFO_OPTIONS)
endif()

# camsub_install_stripped(<target> DESTINATION <folder> COMPONENT <component>):
# installs the target's binary stripped of its debug information and symbol
# table, and aligned.
function(camsub_install_stripped target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION;COMPONENT" "")
  camsub_binary_name(${target} output_name file_name)
  set(stripped ${CMAKE_BINARY_DIR}/stripped/${arg_DESTINATION}/${file_name})
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_OBJCOPY} --strip-all $<TARGET_FILE:${target}> ${stripped}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/package/align_for_signature.py ${stripped}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/package/align_for_signature.py
    COMMENT "Shipped form of ${file_name}"
    VERBATIM)
  add_custom_target(${target}_stripped DEPENDS ${stripped})
  add_dependencies(camsub_shipped ${target}_stripped)
  install(PROGRAMS ${stripped} DESTINATION ${arg_DESTINATION} COMPONENT ${arg_COMPONENT})
endfunction()

# camsub_ship_as_linked(<target>): the target's linked file becomes its shipped
# form (see above), installed into bin/ with its PDB.
function(camsub_ship_as_linked target)
  camsub_binary_name(${target} output_name file_name)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # lld names the PDB after the linked file; an empty name asks for that.
    target_link_options(${target} PRIVATE -Wl,--pdb=)
    # The runtime libraries bring DWARF sections of their own, which lld keeps.
    set(strip COMMAND ${CMAKE_OBJCOPY} --strip-debug $<TARGET_FILE:${target}>)
    install(FILES ${CMAKE_BINARY_DIR}/bin/${output_name}.pdb DESTINATION bin COMPONENT symbols)
  else()
    target_link_options(${target} PRIVATE -s)
    set(strip)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    ${strip}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/package/align_for_signature.py $<TARGET_FILE:${target}>
    VERBATIM)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION bin COMPONENT product)
  add_dependencies(camsub_shipped_programs ${target})
endfunction()

# camsub_add_shipped_program(<name> [LIBRARY] DESCRIPTION <text>
#                            SOURCES <file>... [LINK <target>...]):
# a shipped console executable <name>.exe (entry wmain), or with LIBRARY a
# DLL <name>.dll, built from SOURCES with the product's options, linked
# statically to LINK and the C and C++ runtimes, with its version resource
# (and an executable with its manifest), into the bin folder; registered,
# shipped as linked (camsub_ship_as_linked), and its file checked by
# tests/executable_file.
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
  target_compile_options(${name} PRIVATE ${CAMSUB_PRODUCT_OPTIONS}
    "$<$<COMPILE_LANGUAGE:C,CXX>:${CAMSUB_DEBUG_INFO_OPTIONS}>")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  camsub_ship_as_linked(${name})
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
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${CAMSUB_DEBUG_INFO_OPTIONS}>")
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
