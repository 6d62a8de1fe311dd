# camsub_add_foreign_dll(<target> COMPILER <C compiler> OUTPUT <file.dll>
#                        SOURCES <file.c>... [DEFINITIONS <NAME[=VALUE]>...]
#                        [IMPORT_LIBRARY <file.a>] [LINK <argument>...] [DEPENDS <file or target>...])
#
# Builds a DLL from C sources with a compiler of its own, e.g. the i686
# cross-compiler inside the x64 build, where CMake knows only the one C
# compiler of the toolchain. Warnings are errors, as everywhere in the project.
# IMPORT_LIBRARY also writes the DLL's import library, for another DLL to link
# against (LINK <file.a>, DEPENDS <its target>). <target> builds it with ALL.
function(camsub_add_foreign_dll target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPILER;OUTPUT;IMPORT_LIBRARY" "SOURCES;DEFINITIONS;LINK;DEPENDS")
  if(NOT arg_COMPILER OR NOT arg_OUTPUT OR NOT arg_SOURCES)
    message(FATAL_ERROR "camsub_add_foreign_dll(${target}): COMPILER, OUTPUT and SOURCES are required")
  endif()
  set(sources)
  foreach(source IN LISTS arg_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${source})
  endforeach()
  list(TRANSFORM arg_DEFINITIONS PREPEND -D OUTPUT_VARIABLE definitions)
  set(outputs ${arg_OUTPUT})
  set(import_library)
  if(arg_IMPORT_LIBRARY)
    list(APPEND outputs ${arg_IMPORT_LIBRARY})
    set(import_library -Wl,--out-implib,${arg_IMPORT_LIBRARY})
  endif()
  get_filename_component(folder ${arg_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${arg_COMPILER} -shared -O2 -Wall -Wextra -Werror ${definitions} -o ${arg_OUTPUT} ${sources}
            ${import_library} ${arg_LINK}
    DEPENDS ${sources} ${arg_DEPENDS}
    COMMENT "Building ${arg_OUTPUT} with ${arg_COMPILER}"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
