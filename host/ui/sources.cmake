# The headless dialog manager: suites, items, layout texts, the scripted user, alerts, pictures.
file(GLOB TARV_HOST_UI_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/*/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_UI_SOURCES})
# Pictures from PNG bytes are decoded with libpng, loaded when the first picture is decoded
# (layout/PngLibrary.cpp), not linked.
find_package(PNG REQUIRED)
list(GET PNG_LIBRARIES 0 TARV_PNG_LIBRARY)
tarv_soname(TARV_PNG_SONAME ${TARV_PNG_LIBRARY})
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/layout/PngLibrary.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TARV_PNG_SONAME="${TARV_PNG_SONAME}")
