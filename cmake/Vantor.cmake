# vantor_precompile(TARGET KIND): compiles cmake/pch/KIND.h once for the target and puts it in
# front of each of its C++ units. Targets of one or two units compile it for nothing, so they
# are left as they are.
function(vantor_precompile target kind)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count GREATER 2)
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h>")
  endif()
endfunction()

# vantor_library(NAME DIR dir [DEPS ...])
# A static library of every .cpp in DIR (not its sub-folders), so a new unit needs no CMake edit.
function(vantor_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # Window libraries live in ui/ folders; every other library needs Qt's core headers only.
  if(ARG_DIR MATCHES "/ui$")
    vantor_precompile(${name} Widgets)
  else()
    vantor_precompile(${name} Common)
  endif()
endfunction()

# vantor_test_suite(NAME DIR dir DEPS ...): one GoogleTest executable of every .cpp in DIR.
function(vantor_test_suite name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantor_test_support GTest::gtest GTest::gmock)
  vantor_precompile(${name} Tests)
  gtest_discover_tests(${name}
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VANTOR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    DISCOVERY_TIMEOUT 60)
endfunction()

# vantor_rooms(): adds every sub-folder of the current subsystem that has a CMakeLists.txt of its
# own (its rooms and its ui/), so a new room needs no edit of the subsystem's file.
function(vantor_rooms)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
