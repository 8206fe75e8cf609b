# One library per subsystem folder: every .cpp below the folder except tests.
function(lanvora_library name)
  cmake_parse_arguments(L "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/(tools|simlib)/")
  if(NOT srcs)
    # A layer not built yet still takes its place in the stack.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per test folder.
function(lanvora_test name)
  cmake_parse_arguments(T "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/stdin_guard.cpp)
  target_link_libraries(${name} PRIVATE ${T_DEPS} testsupport GTest::gtest_main)
  # Parsing GoogleTest and the standard headers was half of each test
  # file's compile time (tests/CMakeLists.txt).
  target_precompile_headers(${name} REUSE_FROM test_pch)
  # Compiled a few files at a time: most of a test file's compile is what
  # every test file instantiates alike (the assertions, the strings). Files
  # listed as ALONE keep a compile of their own: their file-local names
  # clash with another file's.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A fixture in a file's anonymous namespace is what every test file has;
  # included into a batch it is no longer in the main file, which GCC warns of.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  if(T_ALONE)
    set_source_files_properties(${T_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(LANVORA_STATIC_RUNTIME)
    # Test programs are never shipped, so they need no address randomisation:
    # linked at a fixed address they skip relocating themselves at each of
    # the few hundred starts of a test pass (some forty page faults a start).
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  # ctest entries of groups of test suites, listed once the executable is
  # built (cmake/lanvora_suites.cmake; process_per_test.txt in the folder
  # names the suites that keep a process per test).
  string(REGEX REPLACE "_tests$" "" prefix ${name})
  set(per_test ${CMAKE_CURRENT_SOURCE_DIR}/process_per_test.txt)
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  set(script ${PROJECT_SOURCE_DIR}/cmake/lanvora_suites.cmake)
  set(deps ${name} ${script})
  if(EXISTS ${per_test})
    list(APPEND deps ${per_test})
  endif()
  add_custom_command(OUTPUT ${entries}
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D PREFIX=${prefix} -D OUT=${entries}
      -D PER_TEST=${per_test} -D BIN_DIR=${CMAKE_BINARY_DIR}/bin -D WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -P ${script}
    DEPENDS ${deps}
    COMMENT "Listing the test suites of ${name}"
    VERBATIM)
  add_custom_target(${name}_suites ALL DEPENDS ${entries})
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include}
    "if(EXISTS [==[${entries}]==])\n"
    "  include([==[${entries}]==])\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
