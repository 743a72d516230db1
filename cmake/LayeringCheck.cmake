# The "layering" test (tests/layering/CMakeLists.txt).  For each probe NAME|HEADER: NAME_ok must
# build and NAME_wrong must fail because HEADER is not found.  Then no source of the tree may
# reach into another part with a relative include ("../").
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPROBES="name|header;..." -P LayeringCheck.cmake
set(failures "")

function(build target out_rc out_log)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_log} "${log}" PARENT_SCOPE)
endfunction()

foreach(probe ${PROBES})
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 name)
  list(GET parts 1 header)
  build(${name}_ok rc log)
  if(NOT rc EQUAL 0)
    string(APPEND failures "${name}: does not build even without ${header}:\n${log}\n")
    continue()
  endif()
  build(${name}_wrong rc log)
  string(REPLACE "." "\\." pattern "${header}")
  if(rc EQUAL 0)
    string(APPEND failures "${name}: builds although it includes ${header}\n")
  elseif(NOT log MATCHES "${pattern}'?:? (No such file or directory|file not found)")
    string(APPEND failures "${name}: fails, but not for want of ${header}:\n${log}\n")
  else()
    message(STATUS "${name}: ${header} is out of reach")
  endif()
endforeach()

# The part of the tree a path belongs to: a top folder, or one library folder of Common/.
function(part_of path out)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
  string(REGEX MATCH "^(Common/[^/]+|[^/]+)" part "${rel}")
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(file ${sources})
  if(file MATCHES "^${SOURCE_DIR}/build")
    continue()
  endif()
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\./")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(target ${included} ABSOLUTE BASE_DIR ${dir})
    part_of(${file} from)
    part_of(${target} to)
    if(NOT from STREQUAL to)
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
      string(APPEND failures "${rel}: reaches ${to} with \"${included}\"\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
