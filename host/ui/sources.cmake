# The headless dialog manager: suites, items, layout texts, the scripted user, alerts, pictures.
file(GLOB TARV_HOST_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/*/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_UI_SOURCES})
# Pictures from PNG bytes are decoded with libpng.
find_package(PNG REQUIRED)
list(APPEND TARV_HOST_LIBS PNG::PNG)
