# Operating-system services of the host: the Resource Manager, bundle resource maps, string
# resources, the dialog manager's resource context, the suite-access suite, the key store and
# the keychains (PKCS#12 files read with OpenSSL).
file(GLOB TARV_HOST_OS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(APPEND TARV_HOST_SOURCES ${TARV_HOST_OS_SOURCES})
find_package(OpenSSL REQUIRED)
list(APPEND TARV_HOST_LIBS OpenSSL::Crypto)
