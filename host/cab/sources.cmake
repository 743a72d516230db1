# Host cabinets: the cabinet model and the "HxExtra" cabinet entries.
file(GLOB TARV_HOST_CAB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_CAB_SOURCES})
