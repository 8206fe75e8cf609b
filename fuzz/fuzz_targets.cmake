# The fuzz targets, shared by the libFuzzer build (fuzz/) and the replay test
# (tests/fuzz/): one target per fuzz_<name>.cpp, its saved inputs in
# corpus/<name>/.
set(LANVORA_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB LANVORA_FUZZ_SOURCES CONFIGURE_DEPENDS ${LANVORA_FUZZ_DIR}/fuzz_*.cpp)
list(SORT LANVORA_FUZZ_SOURCES)
set(LANVORA_FUZZ_LIBS framework driver flash cna update teaming simhost)
# The driver's internal parsing headers sit beside its sources; the test
# support's host cache gives each process its simulated host.
set(LANVORA_FUZZ_INCLUDES ${LANVORA_FUZZ_DIR} ${PROJECT_SOURCE_DIR}/src/driver ${PROJECT_SOURCE_DIR}/tests/support)
# The neutral program record is bound before the first input.
set(LANVORA_FUZZ_SUPPORT_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/host_cache.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/test_program.cpp)
set(LANVORA_FUZZ_DEFINITIONS LANVORA_FUZZ_HOST_CACHE="${CMAKE_BINARY_DIR}/simhost-cache")

# Name of a target from its source: fuzz_<name>.cpp -> <name>.
function(lanvora_fuzz_name src out)
  get_filename_component(base ${src} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${base})
  set(${out} ${name} PARENT_SCOPE)
endfunction()
