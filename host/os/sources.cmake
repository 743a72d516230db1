# Operating-system services of the host: the Resource Manager, bundle resource maps, string
# resources, the dialog manager's resource context and the suite-access suite.
file(GLOB TARV_HOST_OS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_OS_SOURCES})
