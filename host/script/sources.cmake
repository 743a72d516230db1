# The scripting layer's registration side: class extenders ("KsHFT" 86) and
# the start of the layer, announced with the named notification "Quillet:JS".
file(GLOB TARV_HOST_SCRIPT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_SCRIPT_SOURCES})
