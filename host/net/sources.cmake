# The network service "InetAxes" on libcurl, with the progress window and trust manager that
# go with it.  libcurl is loaded when the first exchange starts (CurlLibrary.cpp), not linked.
find_package(CURL REQUIRED)
file(GLOB TARV_HOST_NET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_NET_SOURCES})
set_property(SOURCE ${TARV_HOST_NET_SOURCES} APPEND PROPERTY INCLUDE_DIRECTORIES ${CURL_INCLUDE_DIRS})
list(GET CURL_LIBRARIES 0 TARV_CURL_LIBRARY)
tarv_soname(TARV_CURL_SONAME ${TARV_CURL_LIBRARY})
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/CurlLibrary.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TARV_CURL_SONAME="${TARV_CURL_SONAME}")
