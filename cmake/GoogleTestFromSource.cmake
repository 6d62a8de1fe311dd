# GoogleTest built from Debian's source package (no download) where the
# system's prebuilt 64-bit library does not fit: the 32-bit host build.
# find_package(GTest) then finds this one.
include(FetchContent)
FetchContent_Declare(GTest SOURCE_DIR /usr/src/googletest OVERRIDE_FIND_PACKAGE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
FetchContent_MakeAvailable(GTest)
