# camsub_client as the product package installs it, for
# find_package(camsub_client CONFIG): the imported targets
#   camsub_client::camsub_client         bin/camsub_client.dll through its import library:
#                                        lib/camsub_client.lib for MSVC and the MSVC target,
#                                        lib/libcamsub_client.dll.a for MinGW-w64
#   camsub_client::camsub_client_static  lib/libcamsub_client.a, MinGW-w64 only: it needs the
#                                        C++ runtime, so the C++ compiler links it (enable CXX)
# both with include/ (orvizil/camsub_client.h). camsub_client-config-version.cmake
# takes only a project of the package's architecture, and a version of the same
# major version.
get_filename_component(_camsub_client_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
  set(_camsub_client_msvc TRUE)
else()
  set(_camsub_client_msvc FALSE)
endif()

if(NOT TARGET camsub_client::camsub_client)
  add_library(camsub_client::camsub_client SHARED IMPORTED)
  if(_camsub_client_msvc)
    set(_camsub_client_import_library camsub_client.lib)
  else()
    set(_camsub_client_import_library libcamsub_client.dll.a)
  endif()
  set_target_properties(camsub_client::camsub_client PROPERTIES
    IMPORTED_LOCATION "${_camsub_client_prefix}/bin/camsub_client.dll"
    IMPORTED_IMPLIB "${_camsub_client_prefix}/lib/${_camsub_client_import_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_camsub_client_prefix}/include")
  unset(_camsub_client_import_library)
endif()

if(NOT _camsub_client_msvc AND NOT TARGET camsub_client::camsub_client_static)
  add_library(camsub_client::camsub_client_static STATIC IMPORTED)
  set_target_properties(camsub_client::camsub_client_static PROPERTIES
    IMPORTED_LOCATION "${_camsub_client_prefix}/lib/libcamsub_client.a"
    IMPORTED_LINK_INTERFACE_LANGUAGES CXX
    INTERFACE_COMPILE_DEFINITIONS CAMSUB_CLIENT_STATIC
    INTERFACE_INCLUDE_DIRECTORIES "${_camsub_client_prefix}/include")
endif()
unset(_camsub_client_msvc)
unset(_camsub_client_prefix)
