# The network service "InetAxes" on libcurl, with the progress window and trust manager that
# go with it.
find_package(CURL REQUIRED)
file(GLOB TARV_HOST_NET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_NET_SOURCES})
list(APPEND TARV_HOST_LIBS CURL::libcurl)
