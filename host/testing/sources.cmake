# The host's test interface: the headers of this folder are what plug-in tests see of the host
# (target tarvhost_testing); HostTest.cpp is the host's side of it.
list(APPEND TARV_HOST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostTest.cpp)
# A sibling plug-in's handler with directory services answered from a table.
list(APPEND TARV_HOST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostTestDirectories.cpp)
