# Windows test programs run under Wine through CTest, in a prefix private to
# this build directory (never the user's ~/.wine). Run the tests as
#   <build>/wine/with-prefix ctest --test-dir <build>
# (under xvfb-run where no display is available).
#
# Both builds use a 64-bit prefix, served by the 64-bit wineserver, as 64-bit
# Windows runs 32-bit programs beside 64-bit ones. Each build starts its
# programs with the Wine loader of its own bitness: the `wine` command picks
# the 32-bit loader wherever 32-bit Wine is installed, and a 64-bit program
# would first pass through an emulated 32-bit start.
set(CAMSUB_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(CAMSUB_WINEPREFIX ${CAMSUB_WINE_DIR}/prefix)
set(CAMSUB_WINE_SCRIPT_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(CAMSUB_WINE64_LOADER NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(CAMSUB_WINE64_LOADER NAMES wine64 wine)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # Debian's wine32 package; where it is missing, wine/run says so.
  set(CAMSUB_WINE_LOADER /usr/lib/wine/wine)
  set(CAMSUB_WINE_BITS 32)
  # Under qemu-user, Wine's 32-bit processes need the fault signals' trap
  # numbers filled in (wine/fault_signals_preload.c). $LIB is expanded by each
  # process's dynamic loader: 32-bit ones load the wrapper, 64-bit ones an
  # empty library of the same name.
  find_program(CAMSUB_HOST_CC NAMES gcc cc REQUIRED)
  set(preload_name camsub-wine-fault-signals.so)
  set(preload_source ${CMAKE_CURRENT_LIST_DIR}/wine/fault_signals_preload.c)
  set(preload_32 ${CAMSUB_WINE_DIR}/preload/lib/i386-linux-gnu/${preload_name})
  set(preload_64 ${CAMSUB_WINE_DIR}/preload/lib/x86_64-linux-gnu/${preload_name})
  add_custom_command(OUTPUT ${preload_32} ${preload_64}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CAMSUB_WINE_DIR}/preload/lib/i386-linux-gnu
            ${CAMSUB_WINE_DIR}/preload/lib/x86_64-linux-gnu
    COMMAND ${CAMSUB_HOST_CC} -m32 -shared -fPIC -O2 -Wall -Wextra -Werror ${preload_source} -o ${preload_32} -ldl
    COMMAND ${CAMSUB_HOST_CC} -m64 -shared -fPIC -O2 -Wall -Wextra -Werror ${preload_source} -o ${preload_64}
    DEPENDS ${preload_source}
    COMMENT "Fault-signal wrapper for Wine's 32-bit processes under qemu-user"
    VERBATIM)
  add_custom_target(camsub_wine_preload ALL DEPENDS ${preload_32} ${preload_64})
  set(CAMSUB_WINE_PRELOAD "${CAMSUB_WINE_DIR}/preload/\$LIB/${preload_name}")
else()
  set(CAMSUB_WINE_LOADER ${CAMSUB_WINE64_LOADER})
  set(CAMSUB_WINE_BITS 64)
  set(CAMSUB_WINE_PRELOAD "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine/run.in ${CAMSUB_WINE_DIR}/run
  @ONLY FILE_PERMISSIONS ${CAMSUB_WINE_SCRIPT_PERMISSIONS})
# with-prefix names the desktop holder's executable, known once the targets are.
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine/with-prefix.in ${CAMSUB_WINE_DIR}/with-prefix.in @ONLY)
file(GENERATE OUTPUT ${CAMSUB_WINE_DIR}/with-prefix INPUT ${CAMSUB_WINE_DIR}/with-prefix.in
  FILE_PERMISSIONS ${CAMSUB_WINE_SCRIPT_PERMISSIONS})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CAMSUB_WINE_DIR}/run)
