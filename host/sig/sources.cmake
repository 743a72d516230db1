# The signature plug-in's registration side: handler records ("TelvorHFT" 1 and 41) and the
# document layer's crypt-handler and trust-handler registries ("PDModel" 115, "CoreTool" 231).
file(GLOB TARV_HOST_SIG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_SIG_SOURCES})
