# Project-wide helpers.

# The source tree these helpers belong to, whichever project includes them.
get_filename_component(TARV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Warnings as errors on the project's own code (with GCC, the compiler of the builds and the
# tests; a clang build, such as the fuzzing one, shows its own warnings without stopping).
# GCC 12's flow warnings (array bounds, restrict, use after free, overflow) misfire under
# optimisation on inlined container code; optimised builds keep them as plain warnings.
function(tarv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Werror>
    -Wno-missing-field-initializers
    $<$<NOT:$<CONFIG:Debug>>:-Wno-error=array-bounds -Wno-error=restrict -Wno-error=use-after-free
    -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=maybe-uninitialized>)
endfunction()

# tarv_library(NAME SOURCES... [PUBLIC_INCLUDE dirs] [PRIVATE_INCLUDE dirs] [DEPS libs]
#              [PRIVATE_DEPS libs])
# A library hands on only its PUBLIC_INCLUDE (its Public/Headers) and what its DEPS hand on;
# its Source folder stays its own, and its tests reach it with tarv_private_access.
function(tarv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_INCLUDE;PRIVATE_INCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  tarv_warnings(${name})
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_PRIVATE_INCLUDE)
    set(dirs)
    foreach(dir ${A_PRIVATE_INCLUDE})
      get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND dirs ${dir})
    endforeach()
    target_include_directories(${name} PRIVATE ${dirs})
    set_target_properties(${name} PROPERTIES TARV_PRIVATE_INCLUDE "${dirs}")
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  endif()
endfunction()

# tarv_private_access(TARGET LIBRARY): the library's own tests see its private include
# folders (PRIVATE_INCLUDE of tarv_library).  TARGET must be a test or a benchmark: one that
# tarv_gtest or tarv_fuzz_target made (they mark it TARV_TEST_TARGET), or an executable of
# bench/.
function(tarv_private_access target library)
  get_target_property(test ${target} TARV_TEST_TARGET)
  get_target_property(type ${target} TYPE)
  get_target_property(dir ${target} SOURCE_DIR)
  string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/bench/" in_bench)
  if(NOT test AND NOT (type STREQUAL "EXECUTABLE" AND in_bench EQUAL 0))
    message(FATAL_ERROR "tarv_private_access(${target} ${library}): ${target} is not a test or "
      "a benchmark.  A library's private headers are for its own tests; move what ${target} "
      "needs into the public headers of ${library}, or make it a public function there.")
  endif()
  get_target_property(dirs ${library} TARV_PRIVATE_INCLUDE)
  if(dirs)
    target_include_directories(${target} PRIVATE ${dirs})
  endif()
endfunction()

include(GoogleTest)

# tarv_gtest(NAME SOURCES... DEPS libs): one GoogleTest binary whose cases register with CTest
# one by one ("NAME.Suite.Case"), so that they run in parallel and a failure names its case.
# Each case runs in a process of its own with a fresh profile folder (TARVIX_HOME) and
# temporary folder (TMPDIR) that tests/support/with-profile.sh makes and removes.  Run by hand,
# its main (tests/support/TestMain.cpp) gives each case a fresh temporary profile in the same way.
function(tarv_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET tarv_test_main)
    add_library(tarv_test_main STATIC ${TARV_SOURCE_ROOT}/tests/support/TestMain.cpp)
    tarv_warnings(tarv_test_main)
    target_link_libraries(tarv_test_main PUBLIC GTest::gtest GTest::gmock)
  endif()
  add_executable(${name} ${A_SOURCES})
  tarv_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} tarv_test_main GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(${name} PROPERTIES TARV_TEST_TARGET TRUE
    CROSSCOMPILING_EMULATOR ${TARV_SOURCE_ROOT}/tests/support/with-profile.sh)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# tarv_fuzz_target(NAME SOURCES... [DEPS libs] CORPUS dirs... [ARGS libFuzzer flags...])
# SOURCES define LLVMFuzzerTestOneInput.  Always builds NAME_replay, which runs the target
# once over every file of the CORPUS folders, and registers it as the test NAME, so the seeds
# run in every test run.  With TARV_FUZZ on and clang as the compiler, also builds the
# libFuzzer binary NAME and the test NAME_run, which fuzzes for TARV_FUZZ_SECONDS with a
# fresh working corpus beside the seeds.
function(tarv_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;CORPUS;ARGS" ${ARGN})
  if(NOT A_SOURCES OR NOT A_CORPUS)
    message(FATAL_ERROR "tarv_fuzz_target(${name}) needs SOURCES and CORPUS")
  endif()
  foreach(dir ${A_CORPUS})
    if(NOT IS_DIRECTORY ${dir})
      message(FATAL_ERROR "tarv_fuzz_target(${name}): no corpus folder ${dir}")
    endif()
  endforeach()

  add_executable(${name}_replay ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
  tarv_warnings(${name}_replay)
  target_link_libraries(${name}_replay PRIVATE ${A_DEPS})
  set_target_properties(${name}_replay PROPERTIES TARV_TEST_TARGET TRUE)
  add_test(NAME ${name} COMMAND ${name}_replay ${A_CORPUS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)

  if(TARV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${A_SOURCES})
    tarv_warnings(${name})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES TARV_TEST_TARGET TRUE)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name}_run
      COMMAND $<TARGET_FILE:${name}> -max_total_time=${TARV_FUZZ_SECONDS} -rss_limit_mb=2048
              -print_final_stats=1 ${A_ARGS} ${work} ${A_CORPUS})
    set_tests_properties(${name}_run PROPERTIES TIMEOUT 600 LABELS fuzz)
  endif()
endfunction()

# tarv_soname(VAR library): the SONAME of a shared library file, for code that loads the
# library with dlopen when it is first needed rather than linking it.
function(tarv_soname var library)
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  string(REGEX MATCH "SONAME +([^ \n]+)" line "${dump}")
  if(NOT rc EQUAL 0 OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME in ${library}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
