# Project-wide helpers.

# Warnings as errors on the project's own code.
# GCC 12's flow warnings (array bounds, restrict, use after free, overflow) misfire under
# optimisation on inlined container code; optimised builds keep them as plain warnings.
function(tarv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers
    $<$<NOT:$<CONFIG:Debug>>:-Wno-error=array-bounds -Wno-error=restrict -Wno-error=use-after-free
    -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=maybe-uninitialized>)
endfunction()

# tarv_library(NAME SOURCES... [PUBLIC_INCLUDE dirs] [DEPS libs])
function(tarv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_INCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  tarv_warnings(${name})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
endfunction()

# tarv_gtest(NAME SOURCES... DEPS libs): one GoogleTest binary registered with CTest.
function(tarv_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  tarv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Each test binary runs with a fresh profile of its own.
  set(profile ${CMAKE_BINARY_DIR}/test-profiles/${name})
  add_test(NAME ${name} COMMAND bash -c "rm -rf \"$1\" && mkdir -p \"$1\" && TARVIX_HOME=\"$1\" exec \"$2\" --gtest_brief=1"
           _ ${profile} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
