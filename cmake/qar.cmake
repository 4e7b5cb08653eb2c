# Build rules shared by every folder.

# Replays must give the same result on every x86-64 machine: no fused
# multiply-add contraction, no fast-math, no host-specific instruction sets.
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# The fuzz build instruments every library for coverage, so the fuzzer sees
# what a reader's data does anywhere in the program.
if(QAR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

if(QAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# qar_library(NAME SOURCES... [LIBS ...]): one static library of a subsystem
# folder; headers are included from the repository root ("engine/Map.hpp").
function(qar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# qar_link_whole(TARGET LIBRARY...): links each library whole into TARGET.
# Pages, drawing routines, scene parts and entity kinds register themselves
# from static objects that nothing else names; linked plainly, the linker
# keeps only the objects something refers to, and which ones that is changes
# with the build type. The game and every test program that needs such a
# library link it through here, so they register the same things.
# A library that another one already brings whole (qar_visuals and
# qar_textlevel bring the entity catalogue) is not named again: the linker
# would see its objects twice.
function(qar_link_whole target)
  set(items)
  foreach(lib ${ARGN})
    list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  if(items)
    target_link_libraries(${target} PRIVATE ${items})
  endif()
endfunction()

# How CTest runs the test programs: each case as a process of its own (the
# default, handy with ctest -R), or with QAR_TEST_WHOLE each program as one
# process running all its cases in random order (what CI does: state that one
# case leaves behind must not change another).
option(QAR_TEST_WHOLE "Run each test program whole and shuffled, one CTest entry per program" OFF)

# qar_test(NAME LABEL label SOURCES... LIBS... [WHOLE libs...] [ENV ...]
# [LAUNCHER command...]): one GoogleTest executable registered with CTest
# under a label (ctest -L engine). WHOLE names the self-registering libraries
# it needs, linked whole. A program with a LAUNCHER (a virtual X server, say)
# always runs whole, started by that command.
# No test touches the real home folder: the shared main (tests/test_main.cpp)
# gives every test case a fresh home under the program's test home. The
# software renderer keeps no shader cache: its writer thread would outlive
# the case's home and trouble the leak checker at exit.
function(qar_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS;WHOLE;ENV;LAUNCHER" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qar_test_main GTest::gtest GTest::gmock)
  qar_link_whole(${name} ${ARG_WHOLE})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(env "QAR_TEST_HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;HOME=${home};ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1;MESA_SHADER_CACHE_DISABLE=true;${ARG_ENV}")
  if(QAR_TEST_WHOLE OR ARG_LAUNCHER)
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}> --gtest_shuffle)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL};whole" ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABEL}"
      ENVIRONMENT "${env}")
  endif()
endfunction()

# qar_bench(NAME SOURCES... LIBS... [WHOLE libs...]): one benchmark program.
# With the tests on, CTest also runs it once, briefly, as a smoke test
# (label "bench"): the figures mean nothing there, only that it runs.
function(qar_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;WHOLE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qar_link_whole(${name} ${ARG_WHOLE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  if(QAR_TESTS)
    set(home ${CMAKE_BINARY_DIR}/test-home/${name})
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.001)
    set_tests_properties(${name} PROPERTIES LABELS bench
      ENVIRONMENT "XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;HOME=${home};LIBGL_ALWAYS_SOFTWARE=1")
  endif()
endfunction()
