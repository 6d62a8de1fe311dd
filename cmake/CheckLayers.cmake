cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=<repository> -DGRAPH=<build>/layer_graph.txt -P CheckLayers.cmake
# The layers are the link graph: a folder's files include only the headers of
# the libraries its targets link (the graph the build wrote, see
# cmake/LayerGraph.cmake), and none of them runs back up. A program's folder
# (src/<program>/...) sees only its own folder's headers, those of src/lib/ and
# include/orvizil, never another program's; a library of src/lib/ sees only
# src/lib/ and include/orvizil. Only the Win32 layers, the folders whose targets
# see src/lib/winapi, use Windows headers or wchar_t: any
# other folder includes in angle brackets only the standard library's headers,
# named below, so that no header of the system's (there are over a thousand)
# slips through a list of them, and those of an outside library that its own
# target names (the graph's "external" lines). A header named bare is one of
# the including file's own folder.
set(standard_headers
  # C++20
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution filesystem format forward_list fstream functional
  future initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
  memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
  scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
  streambuf string string_view strstream syncstream system_error thread tuple type_traits typeindex
  typeinfo unordered_map unordered_set utility valarray variant vector version
  # the C library's, in C++ form and as C names them
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef
  cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
  assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h signal.h
  stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h)
file(STRINGS "${GRAPH}" lines)
set(folders "")
set(windows_allowed "")
foreach(line IN LISTS lines)
  string(REPLACE "|" ";" parts "${line}")
  list(GET parts 0 folder)
  list(GET parts 1 visible)
  if(folder STREQUAL "windows")
    list(APPEND windows_allowed "${visible}")
  elseif(folder STREQUAL "source")
    list(GET parts 2 "source_${visible}")
  elseif(folder STREQUAL "external")
    list(GET parts 2 header)
    list(APPEND "external_${visible}" "${header}")
  else()
    list(APPEND folders "${folder}")
    string(REPLACE "," ";" "visible_${folder}" "${visible}")
  endif()
endforeach()
if(NOT folders)
  message(FATAL_ERROR "${GRAPH}: no source folders")
endif()

set(problems "")
foreach(folder IN LISTS folders)
  # Whose folder it is: a program's, or lib's; what it may see lies in that
  # folder or in src/lib/ (or outside src/: include/orvizil).
  if(folder MATCHES "^src/([^/]+)")
    set(owner "${CMAKE_MATCH_1}")
    foreach(seen IN LISTS "visible_${folder}")
      set(source "${source_${seen}}")
      if(source STREQUAL "")
        list(APPEND problems "${folder} sees \"${seen}/\", which the graph gives no folder for")
      elseif(source MATCHES "^src/([^/]+)" AND NOT CMAKE_MATCH_1 STREQUAL "lib"
             AND NOT CMAKE_MATCH_1 STREQUAL owner)
        list(APPEND problems "${folder} sees \"${seen}/\" of ${source}, another program's folder")
      endif()
    endforeach()
  endif()
  file(GLOB files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cpp"
                  "${SOURCE_DIR}/${folder}/*.S")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" includes REGEX "^#include ")
    foreach(line IN LISTS includes)
      if(line MATCHES "^#include \"([^\"]+)\"")
        set(included "${CMAKE_MATCH_1}")
        get_filename_component(header_folder "${included}" DIRECTORY)
        if(header_folder STREQUAL "")
          if(NOT EXISTS "${SOURCE_DIR}/${folder}/${included}")
            list(APPEND problems "${shown} includes \"${included}\", which is not in its own folder")
          endif()
        elseif(NOT header_folder IN_LIST "visible_${folder}")
          list(APPEND problems "${shown} includes \"${included}\", from a library ${folder} does not link")
        endif()
      elseif(line MATCHES "^#include <([^>]+)>" AND NOT folder IN_LIST windows_allowed
             AND NOT CMAKE_MATCH_1 IN_LIST standard_headers AND NOT CMAKE_MATCH_1 IN_LIST "external_${folder}")
        list(APPEND problems "${shown} includes <${CMAKE_MATCH_1}>, which is not the standard library's")
      endif()
    endforeach()
    if(NOT folder IN_LIST windows_allowed)
      file(STRINGS "${file}" wide REGEX "wchar_t")
      if(wide)
        list(APPEND problems "${shown} uses wchar_t (the logic's texts are char16_t)")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
list(JOIN folders ", " checked)
message(STATUS "each folder includes only the libraries it links, and no program another's: ${checked}")
