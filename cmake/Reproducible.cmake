# The same sources give the same bytes from any folder at any time: the link
# writes no time stamp (nor the checksum that follows from it), and the source
# and build folders appear in debug information and __FILE__ under fixed names.
# The build folder is named last: it may lie inside the source folder, and the
# last map that matches wins. --build-id records in each executable a CodeView
# entry whose signature is a hash of the linked file, which its symbols share.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/orviZILCAMSub>"
  "$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=/orviZILCAMSub-build>")
add_link_options(-Wl,--no-insert-timestamp -Wl,--build-id)
