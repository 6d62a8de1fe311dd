# The layers are the link graph. Each library of a source folder exposes only
# that folder's own headers (camsub_expose_headers), so a target can include the
# headers of the libraries it links and no others; camsub_write_layer_graph
# writes, for every folder under src/ and testbed/, the header folders its
# targets can see and where each lies, and cmake/CheckLayers.cmake checks the
# sources and the programs' folders against it.

# camsub_expose_headers(<target> <base> <folder>): <target> gives its users the
# headers directly in <base>/<folder> (not those of its subfolders), included as
# "<folder>/<name>.h". They are linked into an include root of the target's own
# in the build folder, so no other folder below <base> becomes visible.
function(camsub_expose_headers target base folder)
  set(root ${CMAKE_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${base}/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${base}/${folder})
  set_target_properties(${target} PROPERTIES CAMSUB_HEADER_FOLDER ${folder} CAMSUB_HEADER_SOURCE ${source})
endfunction()

# The header folders a target sees through <libraries>: for each, its own and,
# followed through its public link libraries, those of everything it passes on.
# (A private dependency of a static library is passed on for the link only, as
# $<LINK_ONLY:...>, which is no target.)
function(camsub_folders_through libraries out)
  set(folders "")
  foreach(library IN LISTS libraries)
    if(TARGET "${library}")
      get_target_property(own ${library} CAMSUB_HEADER_FOLDER)
      if(own)
        list(APPEND folders ${own})
      endif()
      get_target_property(public ${library} INTERFACE_LINK_LIBRARIES)
      camsub_folders_through("${public}" more)
      list(APPEND folders ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

function(camsub_collect_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    camsub_collect_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# camsub_write_layer_graph(<file>): one line per folder under src/ and testbed/
# that this build has targets in: "<folder>|<header folder>,...", the header
# folders being the folder's own and those its targets see through their link
# libraries; a line "windows|<folder>" for each folder of a target that sees
# src/lib/winapi (the Win32 layers); and a line "source|<header folder>|<folder>"
# for each header folder, naming the folder its headers lie in; and a line
# "external|<folder>|<header>" for each header of a library from outside the
# project that a folder's own target names (its CAMSUB_EXTERNAL_HEADERS).
function(camsub_write_layer_graph file)
  camsub_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(folders "")
  set(sources "")
  set(externals "")
  foreach(target IN LISTS targets)
    get_target_property(spelling ${target} CAMSUB_HEADER_FOLDER)
    get_target_property(source ${target} CAMSUB_HEADER_SOURCE)
    if(spelling AND source)
      list(APPEND sources "source|${spelling}|${source}\n")
    endif()
    get_target_property(directory ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${directory})
    if(NOT folder MATCHES "^(src|testbed)(/|$)")
      continue()
    endif()
    list(APPEND folders ${folder})
    get_target_property(external ${target} CAMSUB_EXTERNAL_HEADERS)
    if(external)
      foreach(header IN LISTS external)
        list(APPEND externals "external|${folder}|${header}\n")
      endforeach()
    endif()
    get_target_property(linked ${target} LINK_LIBRARIES)
    camsub_folders_through("${target};${linked}" visible)
    list(APPEND "visible_${folder}" ${visible})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  set(lines "")
  foreach(folder IN LISTS folders)
    set(visible ${visible_${folder}})
    list(REMOVE_DUPLICATES visible)
    list(SORT visible)
    list(JOIN visible "," joined)
    string(APPEND lines "${folder}|${joined}\n")
    if("winapi" IN_LIST visible)
      string(APPEND lines "windows|${folder}\n")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(SORT sources)
  list(JOIN sources "" joined)
  list(SORT externals)
  list(JOIN externals "" joined_externals)
  file(WRITE ${file} "${lines}${joined}${joined_externals}")
endfunction()
