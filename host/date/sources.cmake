# Host dates: date and span objects, their text forms, the clock.
file(GLOB TARV_HOST_DATE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_DATE_SOURCES})
