# The release packages, zipped by CPack (scripts/release) from three install
# components:
#   product  every shipped program in bin/ (camsub_add_shipped_program),
#            camsub_client's libraries in lib/, the public headers, the
#            integrator's and the doctor's guides and a short readme:
#            orviZILCAMSub-<version>-windows-<arch>.zip
#   testbed  the stand-ins, simulator variants and scenarios:
#            orviZILCAMSub-<version>-testbed-windows-<arch>.zip
#   symbols  the debug information of the product's executables
#            (cmake/ShippedPrograms.cmake):
#            orviZILCAMSub-<version>-symbols-windows-<arch>.zip
# Each zip unpacks into the installed layout, so they can be unpacked into one
# folder. Entries carry the commit's time (cmake/Version.cmake), owner 0 and
# fixed permissions, in a fixed order.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CAMSUB_PACKAGE_ARCHITECTURE x64)
else()
  set(CAMSUB_PACKAGE_ARCHITECTURE x86)
endif()

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(DIRECTORY include/orvizil DESTINATION include COMPONENT product)
install(FILES docs/integrating.md docs/installation-doctor.md DESTINATION docs COMPONENT product)
configure_file(cmake/package/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION . COMPONENT product)

set(CPACK_PACKAGE_NAME orviZILCAMSub)
set(CPACK_PACKAGE_VERSION ${CAMSUB_VERSION})
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(package_prefix orviZILCAMSub-${CAMSUB_VERSION})
set(CPACK_COMPONENTS_ALL product symbols testbed)
set(CPACK_ARCHIVE_PRODUCT_FILE_NAME ${package_prefix}-windows-${CAMSUB_PACKAGE_ARCHITECTURE})
set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME ${package_prefix}-symbols-windows-${CAMSUB_PACKAGE_ARCHITECTURE})
set(CPACK_ARCHIVE_TESTBED_FILE_NAME ${package_prefix}-testbed-windows-${CAMSUB_PACKAGE_ARCHITECTURE})
# Checks the staged programs against the registry and signs them before they are zipped.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package/prepare_packages.cmake)
set(CPACK_CAMSUB_SHIPPED_PROGRAMS_FILE ${CAMSUB_SHIPPED_PROGRAMS_FILE})
set(CPACK_CAMSUB_PRODUCT_NAME "${CAMSUB_PRODUCT_NAME}")
set(CPACK_CAMSUB_SOURCE_DATE_EPOCH "${CAMSUB_SOURCE_DATE_EPOCH}")
include(CPack)
