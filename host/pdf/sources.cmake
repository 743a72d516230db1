# The document and object layers: the pure object layer (parser, model, writer, repair,
# filters) and the entries that expose it through the host's tables.
find_package(ZLIB REQUIRED)
file(GLOB TARV_HOST_PDF_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/*/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_PDF_SOURCES})
list(APPEND TARV_HOST_LIBS ZLIB::ZLIB)

