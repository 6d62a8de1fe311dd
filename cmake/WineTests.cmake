# Windows test programs run under Wine through CTest, in a prefix private to
# this build directory (never the user's ~/.wine). Run the tests as
#   <build>/wine/with-prefix ctest --test-dir <build>
# (under xvfb-run where no display is available).
set(CAMSUB_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
set(CAMSUB_WINEPREFIX ${CAMSUB_WINE_DIR}/prefix)
foreach(script run with-prefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine/${script}.in ${CAMSUB_WINE_DIR}/${script}
    @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CAMSUB_WINE_DIR}/run)
