# The "layering" test (tests/layering/CMakeLists.txt).  For each probe NAME|HEADER: NAME_ok must
# build and NAME_wrong must fail because HEADER is not found.  Then no source of the tree may
# reach into another part with a relative include ("../"), and no test into the host's tree.
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DGENERATOR=... -DPROBES="name|header;..." -P LayeringCheck.cmake
set(failures "")

# Builds the targets; with KEEP_GOING the build goes on past failures (Ninja only).
function(build targets out_rc out_log)
  cmake_parse_arguments(A "KEEP_GOING" "" "" ${ARGN})
  set(native "")
  if(A_KEEP_GOING)
    set(native -- -k 0)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 2 --target ${targets}
                          ${native}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

# Whether the log of a wrong probe says that its header was not found.
function(check_wrong name header rc log)
  string(REPLACE "." "\\." pattern "${header}")
  if(rc EQUAL 0)
    set(failures "${failures}${name}: builds although it includes ${header}\n" PARENT_SCOPE)
  elseif(NOT log MATCHES "${pattern}'?:? (No such file or directory|file not found)")
    set(failures "${failures}${name}: fails, but not for want of ${header}:\n${log}\n" PARENT_SCOPE)
  else()
    message(STATUS "${name}: ${header} is out of reach")
  endif()
endfunction()

set(names "")
set(ok_targets "")
foreach(probe ${PROBES})
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 name)
  list(GET parts 1 header_${name})
  list(APPEND names ${name})
  list(APPEND ok_targets ${name}_ok)
endforeach()

# Every probe's own header builds: all at once, else one by one to name those that do not.
build("${ok_targets}" rc log)
if(NOT rc EQUAL 0)
  set(built "")
  foreach(name ${names})
    build(${name}_ok rc log)
    if(rc EQUAL 0)
      list(APPEND built ${name})
    else()
      string(APPEND failures "${name}: does not build even without ${header_${name}}:\n${log}\n")
    endif()
  endforeach()
  set(names ${built})
endif()

if(GENERATOR STREQUAL "Ninja" AND names)
  # The wrong probes in one build that goes on past failures: each must be among them, failing
  # for want of its header.  Ninja prints each failed step whole, after "FAILED: ".
  set(wrong_targets ${names})
  list(TRANSFORM wrong_targets APPEND _wrong)
  build("${wrong_targets}" rc log KEEP_GOING)
  foreach(name ${names})
    string(REGEX MATCH "FAILED: [^\n]*/${name}_wrong\\.dir/[^\n]*" failed "${log}")
    if(NOT failed)
      # Not among the failures: built, or never tried; alone it tells.
      build(${name}_wrong rc one)
      check_wrong(${name} ${header_${name}} ${rc} "${one}")
      continue()
    endif()
    string(FIND "${log}" "${failed}" at)
    string(SUBSTRING "${log}" ${at} -1 step)
    string(LENGTH "${failed}" skip)
    string(SUBSTRING "${step}" ${skip} -1 rest)
    string(FIND "${rest}" "FAILED: " end)
    if(NOT end EQUAL -1)
      string(SUBSTRING "${rest}" 0 ${end} rest)
    endif()
    check_wrong(${name} ${header_${name}} 1 "${failed}${rest}")
  endforeach()
else()
  foreach(name ${names})
    build(${name}_wrong rc log)
    check_wrong(${name} ${header_${name}} ${rc} "${log}")
  endforeach()
endif()

# The part of the tree a path belongs to: a top folder, or one library folder of Common/.
function(part_of path out)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
  string(REGEX MATCH "^(Common/[^/]+|[^/]+)" part "${rel}")
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
# Tests see the host's tree on their include path, for the headers of its test interface
# (host/testing), which name their neighbours from the host's root.  Outside the host itself,
# its benchmarks and its fuzz target, nothing includes another header of that tree.
foreach(file ${sources})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
  if(rel MATCHES "^build")
    continue()
  endif()
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
    if(included MATCHES "\\.\\./")
      get_filename_component(dir ${file} DIRECTORY)
      get_filename_component(target ${included} ABSOLUTE BASE_DIR ${dir})
      part_of(${file} from)
      part_of(${target} to)
      if(NOT from STREQUAL to)
        string(APPEND failures "${rel}: reaches ${to} with \"${included}\"\n")
      endif()
    elseif(NOT rel MATCHES "^(host|bench|tests/fuzz)/" AND NOT included MATCHES "^testing/"
           AND EXISTS ${SOURCE_DIR}/host/${included})
      string(APPEND failures "${rel}: reaches the host's tree with \"${included}\"; tests "
                             "include the host's test interface (host/testing) only\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
