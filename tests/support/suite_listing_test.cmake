# Checks cmake/lanvora_suites.cmake, which turns a test executable's listing
# into ctest entries, against a stand-in executable that prints a listing.
#   cmake -D SCRIPT=.../lanvora_suites.cmake -D WORK=<scratch folder> -P suite_listing_test.cmake
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(fail what)
  message(SEND_ERROR "${what}")
endfunction()

# A stand-in for a test executable: prints `listing` to --gtest_list_tests
# and exits with `code`.
function(fake_exe path listing code)
  file(WRITE "${path}.txt" "${listing}")
  file(WRITE "${path}" "#!/bin/sh\ncat '${path}.txt'\nexit ${code}\n")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Runs the script; sets `rc`, `errors` and `entries` (the names and filters
# of the entries written, "name filter" each) in the caller. A third
# argument is the group size (the script's own default without it).
function(list_suites exe per_test)
  set(out "${WORK}/entries.cmake")
  file(REMOVE "${out}")
  set(group "")
  if(ARGC GREATER 2)
    set(group -D GROUP=${ARGV2})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -D EXE=${exe} -D PREFIX=x -D OUT=${out} -D PER_TEST=${per_test}
    -D BIN_DIR=/bin -D WORK_DIR=/ ${group} -P "${SCRIPT}"
    RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_QUIET)
  set(found "")
  if(EXISTS "${out}")
    file(STRINGS "${out}" lines REGEX "^add_test")
    foreach(line IN LISTS lines)
      if(line MATCHES "^add_test\\(\\[==\\[([^]]*)\\]==\\] \\[==\\[[^]]*\\]==\\] \\[==\\[--gtest_filter=([^]]*)\\]==\\]\\)$")
        list(APPEND found "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
      else()
        fail("unexpected entry line: ${line}")
      endif()
    endforeach()
  endif()
  set(rc "${code}" PARENT_SCOPE)
  set(errors "${err}" PARENT_SCOPE)
  set(entries "${found}" PARENT_SCOPE)
endfunction()

function(expect_entries case want)
  if(NOT rc EQUAL 0)
    fail("${case}: the script failed (${rc}): ${errors}")
  elseif(NOT "${entries}" STREQUAL "${want}")
    string(REPLACE ";" "\n  " w "${want}")
    string(REPLACE ";" "\n  " h "${entries}")
    fail("${case}: entries\n  ${h}\nwanted\n  ${w}")
  endif()
endfunction()

# CMake wraps and indents its messages: white space is compared as one blank.
function(expect_refused case text)
  string(REGEX REPLACE "[ \t\n]+" " " said "${errors}")
  if(rc EQUAL 0)
    fail("${case}: the script succeeded")
  elseif(NOT said MATCHES "${text}")
    fail("${case}: the error does not say \"${text}\": ${errors}")
  endif()
endfunction()

set(exe "${WORK}/fake_tests")
fake_exe("${exe}" [=[Running main() from gtest_main.cc
Plain.
  First
  DISABLED_Second
  Third
Families/Param.
  Works/r4v  # GetParam() = [r4v; "a]b"]
  Works/kestra  # GetParam() = kestra
Typed/0.  # TypeParam = int
  Adds
DISABLED_Off.
  Any
Families/DISABLED_Off.
  Any/0  # GetParam() = 0
AllOff.
  DISABLED_One
  DISABLED_Two
]=] 0)

list_suites("${exe}" "${WORK}/none.txt" 1)
expect_entries("a process per suite" "x:Plain Plain.*;x:Families/Param Families/Param.*;x:Typed/0 Typed/0.*")

list_suites("${exe}" "${WORK}/none.txt")
expect_entries("all suites in one group" "x:Plain..Typed/0 Plain.*:Families/Param.*:Typed/0.*")

list_suites("${exe}" "${WORK}/none.txt" 2)
expect_entries("groups of two" "x:Plain..Families/Param Plain.*:Families/Param.*;x:Typed/0 Typed/0.*")

file(WRITE "${WORK}/per_test.txt" "# comment\n\nPlain  reads a start-up flag\nFamilies/Param\tforks\n")
list_suites("${exe}" "${WORK}/per_test.txt")
expect_entries("named suites a process per test"
  "x:Plain.First Plain.First;x:Plain.Third Plain.Third;x:Families/Param.Works/r4v Families/Param.Works/r4v;x:Families/Param.Works/kestra Families/Param.Works/kestra;x:Typed/0 Typed/0.*")

# A group never reaches over a suite that keeps a process per test.
file(WRITE "${WORK}/middle.txt" "Families/Param  forks\n")
list_suites("${exe}" "${WORK}/middle.txt")
expect_entries("a group stops at a process per test"
  "x:Plain Plain.*;x:Families/Param.Works/r4v Families/Param.Works/r4v;x:Families/Param.Works/kestra Families/Param.Works/kestra;x:Typed/0 Typed/0.*")

list_suites("${exe}" "${WORK}/none.txt" 0)
expect_refused("a group of no suite" "GROUP must be a positive number")

file(WRITE "${WORK}/no_reason.txt" "Plain\n")
list_suites("${exe}" "${WORK}/no_reason.txt")
expect_refused("a suite named without a reason" "is not \"Suite reason\"")

file(WRITE "${WORK}/unknown.txt" "Gone  it was removed\n")
list_suites("${exe}" "${WORK}/unknown.txt")
expect_refused("an unknown suite" "has no test suite Gone")

fake_exe("${WORK}/broken_tests" "Plain.\n  First\n" 3)
list_suites("${WORK}/broken_tests" "${WORK}/none.txt")
expect_refused("a listing that fails" "--gtest_list_tests failed")
if(EXISTS "${WORK}/entries.cmake")
  fail("a listing that fails left entries behind")
endif()
