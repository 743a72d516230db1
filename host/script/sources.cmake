# The scripting layer on Duktape: the "KsHFT" entries, the host's own script objects and the
# start of the layer, announced with the named notification "Quillet:JS".
file(GLOB TARV_HOST_SCRIPT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_SCRIPT_SOURCES})
list(APPEND TARV_HOST_LIBS duktape)
