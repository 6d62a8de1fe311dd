# The release's identity: CAMSUB_VERSION is the project version, set once in
# project(), and CAMSUB_COMMIT the commit the sources were checked out at.
# Every shipped executable carries both in its version resource
# (camsub_add_program_resources), and the package names carry the version.
set(CAMSUB_VERSION ${PROJECT_VERSION})

# The commit is asked of git at every configure (a new commit or checkout
# configures again); a build from sources without their history names it with
# -DCAMSUB_COMMIT=<hash> (the cache entry, which the result shadows). The commit's time is the release's time
# (CAMSUB_SOURCE_DATE_EPOCH): the packages' file times and the shipped
# executables' time stamps; SOURCE_DATE_EPOCH in the environment overrides it.
set(CAMSUB_COMMIT "" CACHE STRING "Commit the sources were taken from (empty: ask git)")
set(CAMSUB_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%H%n%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_status ERROR_QUIET)
  if(git_status EQUAL 0)
    string(REPLACE "\n" ";" head "${head}")
    list(GET head 0 head_commit)
    list(GET head 1 head_time)
    if(CAMSUB_COMMIT STREQUAL "")
      set(CAMSUB_COMMIT ${head_commit})
    endif()
    if(CAMSUB_SOURCE_DATE_EPOCH STREQUAL "")
      set(CAMSUB_SOURCE_DATE_EPOCH ${head_time})
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${git_dir}/logs/HEAD)
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
    endif()
  endif()
endif()
if(NOT CAMSUB_COMMIT MATCHES "^[0-9a-f]+$")
  set(CAMSUB_COMMIT unknown)
endif()

# camsub_binary_name(<target> <name> <file>): the name of the target's binary
# (its OUTPUT_NAME, else the target's) and its file name (with .dll or .exe).
function(camsub_binary_name target name_variable file_variable)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(${file_variable} ${name}.dll PARENT_SCOPE)
  else()
    set(${file_variable} ${name}.exe PARENT_SCOPE)
  endif()
  set(${name_variable} ${name} PARENT_SCOPE)
endfunction()

# camsub_add_program_resources(<target> DESCRIPTION <text>): the resources of
# an executable or DLL of the project, from cmake/resources/: its version
# resource (file and product version, description, file name, commit) and, for
# an executable, its manifest (it runs as the invoker, never elevated, and
# names its architecture).
function(camsub_add_program_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
  camsub_binary_name(${target} CAMSUB_RESOURCE_NAME CAMSUB_RESOURCE_FILE_NAME)
  set(CAMSUB_RESOURCE_DESCRIPTION "${arg_DESCRIPTION}")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(CAMSUB_RESOURCE_FILE_TYPE VFT_DLL)
    set(CAMSUB_RESOURCE_MANIFEST_ENTRY "")
  else()
    set(CAMSUB_RESOURCE_FILE_TYPE VFT_APP)
    set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/resources/program.manifest.in ${manifest} @ONLY)
    set(CAMSUB_RESOURCE_MANIFEST_ENTRY "1 24 \"${manifest}\"")
    # The resource script names the manifest by path: a new manifest recompiles it.
    set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS ${manifest})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/resources/program.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
