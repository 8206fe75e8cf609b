# Writes the ctest entries of one GoogleTest executable. Each entry is one
# process running a group of up to GROUP consecutive test suites
# (`--gtest_filter=A.*:B.*:...`), so that what every process pays (starting
# the executable, ctest's fork, a suite's simulated host) is paid once per
# group instead of once per suite; GROUP entries still let ctest spread a
# program over several cores. An entry is named `<prefix>:<Suite>`, or
# `<prefix>:<First>..<Last>` for a group; it passes when its process exits 0.
# Suites must therefore leave nothing behind in the process for the next.
#
# Suites named in the folder's process_per_test.txt keep one process per
# test; each line there is "Suite  reason", the reason being required.
# Disabled suites and tests stay disabled (GoogleTest's own rule: a name
# that starts with DISABLED_ or has a part after a slash that does).
#
# Run as a script after the executable is built:
#   cmake -D EXE=... -D PREFIX=... -D OUT=... -D PER_TEST=... -D BIN_DIR=...
#         -D WORK_DIR=... [-D GROUP=8] -P lanvora_suites.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var EXE PREFIX OUT BIN_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "lanvora_suites.cmake: ${var} not given")
  endif()
endforeach()
if(NOT DEFINED GROUP)
  set(GROUP 8)
elseif(NOT GROUP MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "lanvora_suites.cmake: GROUP must be a positive number, not \"${GROUP}\"")
endif()

execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}\n${errors}")
endif()

# Names hold letters, digits, '_', '/' and '.'; the parameters GoogleTest
# prints after '#' may hold anything, list separators among them.
string(REGEX REPLACE "[][;\\\\\"]" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set("tests_of_${suite}" "")
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( .*)?$" AND DEFINED suite)
    list(APPEND "tests_of_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

function(is_disabled name out)
  if(name MATCHES "^DISABLED_" OR name MATCHES "/DISABLED_")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(per_test "")
if(DEFINED PER_TEST AND EXISTS "${PER_TEST}")
  file(STRINGS "${PER_TEST}" rows)
  foreach(row IN LISTS rows)
    if(row MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT row MATCHES "^([A-Za-z0-9_/]+)[ \t]+[^ \t]")
      message(FATAL_ERROR "${PER_TEST}: \"${row}\" is not \"Suite  reason\"")
    endif()
    if(NOT CMAKE_MATCH_1 IN_LIST suites)
      message(FATAL_ERROR "${PER_TEST}: ${EXE} has no test suite ${CMAKE_MATCH_1}")
    endif()
    list(APPEND per_test "${CMAKE_MATCH_1}")
  endforeach()
endif()

# The C library's allocator keeps what a test frees instead of handing it
# back to the kernel and faulting it in afresh at the next allocation: tests
# allocate and free flash images and large buffers over and over, and each
# fresh page costs a page fault (the sanitizer builds' allocator ignores
# this).
set(tunables "glibc.malloc.trim_threshold=1073741824:glibc.malloc.mmap_threshold=1073741824:glibc.malloc.top_pad=16777216")
# A simulated host named in the shell that runs the tests (LANVORA_SIM_ROOT,
# as the README shows) must not reach the tests of the real back end; to the
# product an empty name is no name.
set(no_host "LANVORA_SIM_ROOT=")

set(script "")
macro(add_entry name filter)
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK_DIR}]==]"
    " ENVIRONMENT [==[LANVORA_BIN_DIR=${BIN_DIR};GLIBC_TUNABLES=${tunables};${no_host}]==])\n")
endmacro()

# A group ends at GROUP suites, and before a suite that keeps a process per
# test, so that groups hold only consecutive suites.
set(group "")
macro(flush_group)
  if(group)
    list(GET group 0 first)
    list(GET group -1 last)
    list(LENGTH group count)
    if(count EQUAL 1)
      set(gname "${PREFIX}:${first}")
    else()
      set(gname "${PREFIX}:${first}..${last}")
    endif()
    list(TRANSFORM group APPEND ".*")
    list(JOIN group ":" filter)
    add_entry("${gname}" "${filter}")
    set(group "")
  endif()
endmacro()

foreach(suite IN LISTS suites)
  is_disabled("${suite}" disabled)
  if(disabled)
    continue()
  endif()
  set(enabled "")
  foreach(test IN LISTS "tests_of_${suite}")
    is_disabled("${test}" disabled)
    if(NOT disabled)
      list(APPEND enabled "${test}")
    endif()
  endforeach()
  if(NOT enabled)
    continue()
  endif()
  if(suite IN_LIST per_test)
    flush_group()
    foreach(test IN LISTS enabled)
      add_entry("${PREFIX}:${suite}.${test}" "${suite}.${test}")
    endforeach()
  else()
    list(APPEND group "${suite}")
    list(LENGTH group count)
    if(count EQUAL GROUP)
      flush_group()
    endif()
  endif()
endforeach()
flush_group()

file(WRITE "${OUT}.new" "${script}")
file(RENAME "${OUT}.new" "${OUT}")
