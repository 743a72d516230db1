# The preference store, kept in the profile, and numbered host notifications.
file(GLOB TARV_HOST_PREFS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_PREFS_SOURCES})
