# The same sources give the same bytes from any folder at any time: the link
# writes no time of its own, and the source and build folders appear in debug
# information and __FILE__ under fixed names.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The shipped build. Each binary carries the release's time as its time
  # stamp (cmake/Version.cmake). Its compile and link commands name no folder
  # of the machine (cmake/relative-paths): the build folder is `.`, and the
  # sources are reached through the link `source-tree` in the build folder,
  # so the commands are the same wherever the sources and the build lie; the
  # debug information resolves both against fixed names. lld resolves the
  # objects' relative paths in the PDB against a fixed name too, and the
  # executable names its PDB by file name only.
  file(CREATE_LINK ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/source-tree SYMBOLIC)
  set(relative_paths "${PROJECT_SOURCE_DIR}/cmake/relative-paths ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}")
  set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${relative_paths}")
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${relative_paths}")
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-compilation-dir=/orviZILCAMSub-build>"
    "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=source-tree=/orviZILCAMSub>")
  set(epoch ${CAMSUB_SOURCE_DATE_EPOCH})
  if(epoch STREQUAL "")
    set(epoch 0)
  endif()
  add_link_options(-Wl,-Xlink=-timestamp:${epoch}
    -Wl,-Xlink=-pdbsourcepath:/orviZILCAMSub-build -Wl,-Xlink=-pdbaltpath:%_PDB%)
else()
  # The build folder is named last: it may lie inside the source folder, and
  # the last map that matches wins. --build-id records in each executable a
  # CodeView entry whose signature is a hash of the linked file.
  add_link_options(-Wl,--no-insert-timestamp)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/orviZILCAMSub>"
    "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=/orviZILCAMSub-build>")
  add_link_options(-Wl,--build-id)
endif()
