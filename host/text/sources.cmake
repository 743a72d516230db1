# Host texts: text objects, conversions (iconv of glibc) and text services.
file(GLOB TARV_HOST_TEXT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_TEXT_SOURCES})
