# The shared helpers in testing/ (fake peers, file writers) serve the benchmarks as well as the tests.
if(TAVORIN_BUILD_TESTS OR TAVORIN_BUILD_BENCH OR TAVORIN_BUILD_PEERS)
  find_package(GTest REQUIRED)
endif()
if(TAVORIN_BUILD_TESTS)
  enable_testing()
  include(GoogleTest)
endif()
# tavorin_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# One GoogleTest executable per folder; every test case becomes its own ctest entry.
function(tavorin_add_test name)
  if(NOT TAVORIN_BUILD_TESTS)
    return()
  endif()
  # TIMEOUT: seconds a test of this program may take, for the sweeps that run whole programs hundreds
  # of times; without it ctest's default (scripts/test: 300 s) holds.
  # COST: ctest starts the tests of higher cost first, so a program of long sweeps (split into tests of
  # about a minute each) is spread over the cores from the start instead of holding up the end of a run.
  # PROCESSORS: the cores one test of this program keeps busy at once (its own threads, the programs it
  # runs beside it), so that ctest -j N starts no more tests than the machine's cores can carry.
  cmake_parse_arguments(T "" "TIMEOUT;COST;PROCESSORS" "SOURCES;LIBS" ${ARGN})
  set(properties)
  foreach(property TIMEOUT COST PROCESSORS)
    if(T_${property})
      list(APPEND properties ${property} ${T_${property}})
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    PROPERTIES ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1"
      ${properties}
    DISCOVERY_TIMEOUT 60)
endfunction()
