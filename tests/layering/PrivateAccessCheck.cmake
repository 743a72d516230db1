# The test "layering_private_access": tarv_private_access refuses a library as its target and
# takes a test.  Two small projects over cmake/Tarv.cmake are
# configured: one whose library reaches another's private headers must fail, naming the rule;
# one whose test does must configure.
# cmake -DSOURCE_DIR=... -DWORK_DIR=... -P PrivateAccessCheck.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(failures "")
foreach(variant library test)
  set(dir ${WORK_DIR}/${variant})
  file(WRITE ${dir}/src/empty.cpp "int tarvEmpty() { return 0; }\n")
  set(target User)
  set(user "tarv_library(User SOURCES empty.cpp DEPS Owner)\n")
  if(variant STREQUAL "test")
    set(target OwnerTests)
    set(user "tarv_gtest(OwnerTests SOURCES empty.cpp DEPS Owner)\n")
  endif()
  file(WRITE ${dir}/src/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.20)\nproject(PrivateAccess CXX)\n"
       "find_package(GTest REQUIRED)\nfind_package(Threads REQUIRED)\n"
       "include(${SOURCE_DIR}/cmake/Tarv.cmake)\n"
       "file(MAKE_DIRECTORY \${CMAKE_CURRENT_SOURCE_DIR}/Source)\n"
       "tarv_library(Owner SOURCES empty.cpp PRIVATE_INCLUDE Source)\n"
       "${user}"
       "tarv_private_access(${target} Owner)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir}/src -B ${dir}/build -G Ninja
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(variant STREQUAL "library")
    if(rc EQUAL 0)
      string(APPEND failures "a library's tarv_private_access configured\n")
    elseif(NOT log MATCHES "User is not a test or")
      string(APPEND failures "a library's tarv_private_access failed for another reason:\n${log}\n")
    endif()
  elseif(NOT rc EQUAL 0)
    string(APPEND failures "a test's tarv_private_access failed:\n${log}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
