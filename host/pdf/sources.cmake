# The document and object layers: the pure object layer (parser, model, writer, repair,
# filters) and the entries that expose it through the host's tables.
find_package(ZLIB REQUIRED)
file(GLOB TARV_HOST_PDF_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_PDF_SOURCES})
list(APPEND TARV_HOST_LIBS ZLIB::ZLIB)

# The parser's fuzz target: built with clang's libFuzzer by a script and run for a bounded time.
find_program(TARV_CLANGXX clang++)
if(TARV_CLANGXX)
  set(TARV_FUZZ_DEFAULT ON)
else()
  set(TARV_FUZZ_DEFAULT OFF)
endif()
option(TARV_FUZZ "Build and run the PDF parser's fuzz target as a test (needs clang++ and libFuzzer)" ${TARV_FUZZ_DEFAULT})
set(TARV_FUZZ_SECONDS 30 CACHE STRING "How long the PDF parser fuzz test runs")
if(TARV_FUZZ)
  add_test(NAME PdfParserFuzz
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fuzz/run-fuzz.sh ${CMAKE_BINARY_DIR}/pdf-fuzz ${TARV_FUZZ_SECONDS})
  set_tests_properties(PdfParserFuzz PROPERTIES TIMEOUT 300 LABELS fuzz)
endif()
