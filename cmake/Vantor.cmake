# vantor_precompile(TARGET KIND): puts cmake/pch/KIND.h, compiled once for the whole build, in front
# of each of the target's C++ units. One target per kind (vantor_pch_KIND) compiles it and every
# other target reuses that file: all units share the same compile options, and the Qt module
# macros that differ between libraries appear in none of the precompiled headers.
function(vantor_precompile target kind)
  if(NOT TARGET vantor_pch_${kind})
    add_library(vantor_pch_${kind} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/Pch.cpp)
    if(kind STREQUAL "Tests")
      target_link_libraries(vantor_pch_${kind} PRIVATE Qt6::Widgets GTest::gtest GTest::gmock)
    elseif(kind STREQUAL "Widgets")
      target_link_libraries(vantor_pch_${kind} PRIVATE Qt6::Widgets)
    elseif(kind STREQUAL "Gui")
      target_link_libraries(vantor_pch_${kind} PRIVATE Qt6::Gui)
    else()
      target_link_libraries(vantor_pch_${kind} PRIVATE Qt6::Core)
    endif()
    target_precompile_headers(vantor_pch_${kind} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h>")
  endif()
  target_precompile_headers(${target} REUSE_FROM vantor_pch_${kind})
endfunction()

# vantor_unity(TARGET [SEPARATE unit...]): compiles the target's units in batches, each batch one
# compiler run. Every run pays for loading the precompiled header and for emitting the inline code
# its headers need, whatever the size of the unit; batches pay it once for several units. A unit
# whose file-local names clash with another's is named in its library's or suite's SEPARATE list
# (vantor_library, vantor_test_suite) and compiles on its own. A batch file includes its units by
# their paths in the source tree, found through the tree's include folder, so ccache finds the batch
# again in a clone in another folder (CMake's own unity build writes absolute paths). A batched unit
# is marked as a header for its whole folder, so a unit that another target of the folder compiles
# too must be SEPARATE. The benchmarks
# compile unit by unit: each is one unit.
option(VANTOR_UNITY_BUILD "Compile the libraries' and suites' units in batches" ON)
set(VANTOR_UNITY_BATCH_SIZE 8 CACHE STRING "Units per batch of a unity build")
function(vantor_unity target)
  cmake_parse_arguments(ARG "" "" "SEPARATE" ${ARGN})
  if(NOT VANTOR_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(units)
  foreach(source ${sources})
    get_filename_component(unit ${source} NAME)
    if(unit MATCHES "\\.cpp$" AND NOT unit IN_LIST ARG_SEPARATE)
      list(APPEND units ${source})
    endif()
  endforeach()
  list(LENGTH units count)
  if(count LESS 2)
    return()
  endif()
  set_source_files_properties(${units} PROPERTIES HEADER_FILE_ONLY ON)
  list(GET units -1 lastUnit)
  set(batch 0)
  set(filled 0)
  set(content "")
  foreach(source ${units})
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND content "#include \"${path}\"\n")
    math(EXPR filled "${filled} + 1")
    if(filled EQUAL VANTOR_UNITY_BATCH_SIZE OR source STREQUAL lastUnit)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${batch}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
      target_sources(${target} PRIVATE ${file})
      math(EXPR batch "${batch} + 1")
      set(filled 0)
      set(content "")
    endif()
  endforeach()
endfunction()

# vantor_library(NAME DIR dir [PCH kind] [SEPARATE unit...] [DEPS ...])
# A static library of every .cpp in DIR (not its sub-folders), so a new unit needs no CMake edit.
# PCH names the precompiled header (cmake/pch) where most units need more than the default.
# SEPARATE names units (in DIR) compiled on their own, outside the batches (vantor_unity): their
# file-local names (text ids, function tables, helpers) are declared again by a unit of their batch.
function(vantor_library name)
  cmake_parse_arguments(ARG "" "DIR;PCH" "DEPS;SEPARATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vantor_unity(${name} SEPARATE ${ARG_SEPARATE})
  # Window libraries live in ui/ folders and get the widget headers; the others get Qt's core
  # headers only unless they ask for more. A wider header costs every unit that does not use it:
  # each unit instantiates the templates its headers' inline code needs.
  if(ARG_PCH)
    vantor_precompile(${name} ${ARG_PCH})
  elseif(ARG_DIR MATCHES "/ui$")
    vantor_precompile(${name} Widgets)
  else()
    vantor_precompile(${name} Common)
  endif()
endfunction()

# vantor_test_suite(NAME DIR dir DEPS ... [SEPARATE unit...]): one GoogleTest executable of every
# .cpp in DIR, compiled in batches like the libraries (vantor_unity); SEPARATE names units (in DIR)
# whose file-local fixtures and helpers share names with another unit of their batch.
function(vantor_test_suite name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;SEPARATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantor_test_support GTest::gtest GTest::gmock)
  if(NOT ARG_SEPARATE STREQUAL "*")
    vantor_unity(${name} SEPARATE ${ARG_SEPARATE})
  endif()
  # A batch includes its units as headers; fixtures in anonymous namespaces are then reported as
  # "used in a header", which they are not. The suites' own code (fixtures and checks) is optimized
  # less than the libraries it tests, which compile as the program does: that halves its compile time.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage -O1)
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

# A libFuzzer target NAME of SOURCE and the UNITS it tests, built with clang even when the rest of
# the build uses another compiler (nothing when clang is missing); when tests are built, CTest runs
# it as TEST for a few seconds over the SEEDS folder. DEPENDS: the headers that rebuild it.
function(vantor_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "SOURCE;TEST;SEEDS;COMMENT" "UNITS;DEPENDS" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(compiler ${CMAKE_CXX_COMPILER})
  else()
    find_program(VANTOR_FUZZ_CLANG NAMES clang++)
    set(compiler ${VANTOR_FUZZ_CLANG})
  endif()
  if(NOT EXISTS ${FUZZ_SOURCE} OR NOT compiler)
    return()
  endif()
  set(binary ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  add_custom_command(OUTPUT ${binary}
    COMMAND ${compiler} -std=c++20 -gline-tables-only -O1 -fPIC -fsanitize=fuzzer,address,undefined
            "-I$<JOIN:$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>,;-I>" -I${PROJECT_SOURCE_DIR}
            ${FUZZ_SOURCE} ${FUZZ_UNITS} $<TARGET_LINKER_FILE:Qt6::Core> -o ${binary}
    DEPENDS ${FUZZ_SOURCE} ${FUZZ_UNITS} ${FUZZ_DEPENDS}
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "${FUZZ_COMMENT}")
  add_custom_target(${name} ALL DEPENDS ${binary})
  if(VANTOR_BUILD_TESTS)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus)
    add_test(NAME ${FUZZ_TEST}
             COMMAND ${binary} -max_total_time=4 -max_len=4096 -timeout=10
                     ${CMAKE_CURRENT_BINARY_DIR}/fuzz-corpus ${FUZZ_SEEDS})
  endif()
endfunction()
