# The viewer's named notifications and menu items, and the maker's frameworks that run beside
# it (the interface broker and the XML framework over the system's expat).
find_package(EXPAT REQUIRED)
file(GLOB TARV_HOST_VIEW_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_VIEW_SOURCES})
list(APPEND TARV_HOST_LIBS EXPAT::EXPAT)
