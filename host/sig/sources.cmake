# The signature plug-in: handler records ("TelvorHFT" 1 and 41), the document layer's
# crypt-handler and trust-handler registries ("PDModel" 115, "CoreTool" 231), the save for
# signing with the document's file as a stream (TelvorHFT 2 to 6), references and the
# modification comparator, fields, and the small host services the signature layer asks for.
file(GLOB TARV_HOST_SIG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/*/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_SIG_SOURCES})
list(APPEND TARV_HOST_LIBS osutil)
find_package(OpenSSL REQUIRED)
list(APPEND TARV_HOST_LIBS OpenSSL::Crypto)
