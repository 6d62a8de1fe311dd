# Windows test programs run under Wine through CTest, in a prefix private to
# this build directory (never the user's ~/.wine). Run the tests as
#   <build>/wine/with-prefix ctest --test-dir <build>
# (under xvfb-run where no display is available).
set(CAMSUB_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(CAMSUB_WINEPREFIX ${CAMSUB_WINE_DIR}/prefix)
set(CAMSUB_WINE_SCRIPT_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine/run.in ${CAMSUB_WINE_DIR}/run
  @ONLY FILE_PERMISSIONS ${CAMSUB_WINE_SCRIPT_PERMISSIONS})
# with-prefix names the desktop holder's executable, known once the targets are.
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine/with-prefix.in ${CAMSUB_WINE_DIR}/with-prefix.in @ONLY)
file(GENERATE OUTPUT ${CAMSUB_WINE_DIR}/with-prefix INPUT ${CAMSUB_WINE_DIR}/with-prefix.in
  FILE_PERMISSIONS ${CAMSUB_WINE_SCRIPT_PERMISSIONS})
set(CMAKE_CROSSCOMPILING_EMULATOR ${CAMSUB_WINE_DIR}/run)
