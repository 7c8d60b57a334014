# Helpers shared by every module's CMakeLists.txt.
#
# A module keeps its sources beside its CMakeLists.txt (or in src/), its tests
# in tests/, and picks them up by glob so that adding a file needs no edit here.

# Sources of one folder: *.cpp directly in DIR and in DIR/src.
function(q5_sources out dir)
  file(GLOB _s CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/src/*.cpp)
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# A library whose sources may not exist yet: an empty one still links.
function(q5_library name kind)
  cmake_parse_arguments(L "" "" "SOURCES" ${ARGN})
  if(NOT L_SOURCES)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${_empty})
      file(WRITE ${_empty} "// ${name}: no sources yet.\n")
    endif()
    set(L_SOURCES ${_empty})
  endif()
  add_library(${name} ${kind} ${L_SOURCES})
endfunction()

# One GoogleTest executable from the *.cpp of a tests/ folder.
# LABELS are ctest labels; "threads" marks tests that also run under TSan.
#
# ctest runs a program in one of two ways, chosen when ctest starts:
# - by default one ctest entry per test ("Suite.Name", found by listing the
#   program's tests when ctest first runs after a build), for `ctest -R Name`;
# - with Q5_CTEST_GROUPS=1 in the environment (scripts/test.sh) a few entries
#   per program ("<program>-<k>-of-<n>"), each one process running a group
#   of whole test suites: every test still runs, and a sanitized process
#   start, which costs more CPU than most tests, is paid about once per
#   Q5_TESTS_PER_SHARD tests instead of once per test.
set(Q5_TESTS_PER_SHARD 30 CACHE STRING "About how many tests one grouped ctest entry runs")
# Tests ("Suite.Name") that fail after others of their program in the same
# process: each keeps a process of its own in the grouped run.
set(Q5_TESTS_OWN_PROCESS)
function(q5_tests name dir)
  if(NOT Q5_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB _s CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _s)
    return()
  endif()
  # The test sources themselves are compiled without optimisation: they are
  # most of the build's compile time and little of the tests' run time. The
  # code under test keeps the build's own flags, also where a test program
  # compiles a library source in (target_sources) or links it.
  set_source_files_properties(${_s} PROPERTIES COMPILE_OPTIONS "${Q5_TEST_SOURCE_OPTIONS}")
  # Q5_TEST_DATA_DIR and Q5_BIN_DIR name variables (cmake/q5_test_paths.h)
  # defined here, so that the folders' absolute paths reach one small
  # generated source and no other compile (cached objects fit any clone).
  set(_paths ${CMAKE_CURRENT_BINARY_DIR}/${name}_paths.cpp)
  file(CONFIGURE OUTPUT ${_paths} CONTENT
       "const char q5_test_data_dir[] = \"${dir}/data\";\nconst char q5_bin_dir[] = \"${CMAKE_BINARY_DIR}/bin\";\n")
  add_executable(${name} ${_s} ${_paths})
  target_link_libraries(${name} PRIVATE ${T_LIBS} q5_test_main GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${dir})
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/q5_test_paths.h)
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET q5_threads_tests)
      add_custom_target(q5_threads_tests)
    endif()
    add_dependencies(q5_threads_tests ${name})
  endif()
  # One label per test (a list would not survive discovery): "threads" for
  # the tests that also run under ThreadSanitizer, else the first one given.
  list(GET T_LABELS 0 _label)
  if("threads" IN_LIST T_LABELS)
    set(_label threads)
  endif()
  # Tests run headless even where a desktop is there (xvfb-run sets DISPLAY,
  # and the desktop programs open their window on it): a test that wants a
  # display sets Q5_DISPLAY itself.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS "${_label}" TIMEOUT 300 ENVIRONMENT Q5_DISPLAY=headless)
  # gtest_discover_tests registered its script last; ours takes its place and
  # includes it only for the entries per test.
  get_property(_includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK _includes _each)
  # The shards: whole test suites, as written in the sources, packed in order
  # into groups of about Q5_TESTS_PER_SHARD tests, each run by its own
  # --gtest_filter; the last group runs every test that no other names, so
  # that a test the scan misses still runs. (gtest's own sharding, by
  # environment, would reach the test programs that run themselves again.)
  set(_suites)
  foreach(_f ${_s})
    file(STRINGS ${_f} _lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P)[ \t]*\\([ \t]*[A-Za-z0-9_]+[ \t]*,")
    foreach(_l IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*(TEST|TEST_F|TEST_P)[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\2" _suite "${_l}")
      if(NOT DEFINED _tests_${_suite})
        list(APPEND _suites ${_suite})
        set(_tests_${_suite} 0)
      endif()
      math(EXPR _tests_${_suite} "${_tests_${_suite}} + 1")
    endforeach()
  endforeach()
  set(_filters)
  set(_group)
  set(_named)
  set(_in_group 0)
  foreach(_suite IN LISTS _suites)
    if(_in_group GREATER_EQUAL Q5_TESTS_PER_SHARD)
      list(JOIN _group ":" _g)
      list(APPEND _filters "${_g}")
      list(APPEND _named ${_group})
      set(_group)
      set(_in_group 0)
    endif()
    # A parameterised suite's tests are named "<instance>/<suite>.<test>/<n>".
    list(APPEND _group "${_suite}.*" "*/${_suite}.*")
    math(EXPR _in_group "${_in_group} + ${_tests_${_suite}}")
  endforeach()
  # Tests that pass only in a process of their own (Q5_TESTS_OWN_PROCESS) keep
  # one: the groups leave them out.
  set(_own)
  foreach(_t IN LISTS Q5_TESTS_OWN_PROCESS)
    string(REGEX REPLACE "\\..*" "" _suite "${_t}")
    if(_suite IN_LIST _suites)
      list(APPEND _own ${_t})
    endif()
  endforeach()
  list(JOIN _own ":" _own_filter)
  set(_positive)
  foreach(_f IN LISTS _filters)
    if(_own)
      string(APPEND _f "-${_own_filter}")
    endif()
    list(APPEND _positive "${_f}")
  endforeach()
  set(_filters ${_positive})
  list(APPEND _named ${_own})
  if(_named)
    list(JOIN _named ":" _g)
    list(APPEND _filters "-${_g}")
  else()
    set(_filters "*")
  endif()
  list(LENGTH _filters _shards)
  set(_grouped)
  set(_entries)
  set(_k 0)
  foreach(_filter IN LISTS _filters)
    math(EXPR _k "${_k} + 1")
    list(APPEND _entries "${name}-${_k}-of-${_shards}" "${_filter}")
  endforeach()
  foreach(_t IN LISTS _own)
    list(APPEND _entries "${name}-${_t}" "${_t}")
  endforeach()
  while(_entries)
    list(POP_FRONT _entries _test _filter)
    string(APPEND _grouped "  add_test([==[${_test}]==] [==[$<TARGET_FILE:${name}>]==] [==[--gtest_filter=${_filter}]==])
  set_tests_properties([==[${_test}]==] PROPERTIES
    WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==] LABELS ${_label} TIMEOUT 1200
    ENVIRONMENT Q5_DISPLAY=headless)
")
  endwhile()
  set(_ctest ${CMAKE_CURRENT_BINARY_DIR}/${name}_ctest.cmake)
  file(GENERATE OUTPUT ${_ctest} CONTENT "if(\"\$ENV{Q5_CTEST_GROUPS}\")
${_grouped}else()
  include([==[${_each}]==])
endif()
")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${_includes} ${_ctest})
endfunction()

# libFuzzer targets (clang and Q5_BUILD_FUZZ=ON only): one program
# fuzz_<name> per DIR/<name>.cpp, linked with LIBS; each has its seed corpus
# in DIR/corpus/<name>/.
function(q5_fuzz_targets dir)
  if(NOT Q5_BUILD_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB _fuzz CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(_f ${_fuzz})
    get_filename_component(_n ${_f} NAME_WE)
    add_executable(fuzz_${_n} ${_f})
    target_compile_options(fuzz_${_n} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${_n} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${_n} PRIVATE ${F_LIBS})
  endforeach()
endfunction()

# Unity batches: each target's sources are compiled a few at a time, as one
# generated source that includes them, so that the headers they share (most
# of each compile) are read once per batch instead of once per source. A
# batch includes its sources by paths relative to its own folder, so that its
# text, and the compiler cache's key, is the same in every clone. Sources
# with options of their own (the test sources' Q5_TEST_SOURCE_OPTIONS) are
# batched with the sources that have the same options; generated sources,
# and those in Q5_UNITY_SKIP (paths from the source folder; one ending in "/"
# names a folder), are compiled alone. Called once for the whole
# tree, after every target is defined (CMakeLists.txt).
set(Q5_UNITY_BATCH 8 CACHE STRING "Sources per unity batch (1: each source alone)")
function(q5_unity_target t)
  get_target_property(_type ${t} TYPE)
  get_target_property(_imported ${t} IMPORTED)
  if(_imported OR NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(_srcdir ${t} SOURCE_DIR)
  get_target_property(_bindir ${t} BINARY_DIR)
  get_target_property(_srcs ${t} SOURCES)
  if(NOT _srcs)
    return()
  endif()
  set(_keep)
  set(_keys)
  foreach(_s IN LISTS _srcs)
    get_filename_component(_abs "${_s}" ABSOLUTE BASE_DIR ${_srcdir})
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    string(FIND "${_abs}" "${PROJECT_BINARY_DIR}/" _generated)
    set(_skip OFF)
    foreach(_k IN LISTS Q5_UNITY_SKIP)
      string(FIND "${_rel}" "${_k}" _at)
      if(_rel STREQUAL _k OR (_k MATCHES "/$" AND _at EQUAL 0))
        set(_skip ON)
      endif()
    endforeach()
    if(_s MATCHES "\\$<" OR NOT _s MATCHES "\\.cpp$" OR _rel MATCHES "^\\.\\./"
       OR _generated EQUAL 0 OR _skip)
      list(APPEND _keep "${_s}")
      continue()
    endif()
    get_source_file_property(_defs ${_abs} TARGET_DIRECTORY ${t} COMPILE_DEFINITIONS)
    if(_defs)
      list(APPEND _keep "${_s}")
      continue()
    endif()
    get_source_file_property(_opts ${_abs} TARGET_DIRECTORY ${t} COMPILE_OPTIONS)
    if(NOT _opts)
      set(_opts "")
    endif()
    string(MD5 _key "${_opts}")
    if(NOT _key IN_LIST _keys)
      list(APPEND _keys ${_key})
      set(_opts_${_key} "${_opts}")
      set(_group_${_key})
    endif()
    list(APPEND _group_${_key} ${_abs})
  endforeach()
  set(_dir ${_bindir}/q5_unity)
  set(_n 0)
  set(_written)
  foreach(_key IN LISTS _keys)
    set(_group ${_group_${_key}})
    list(LENGTH _group _len)
    math(EXPR _last "${_len} - 1")
    foreach(_from RANGE 0 ${_last} ${Q5_UNITY_BATCH})
      list(SUBLIST _group ${_from} ${Q5_UNITY_BATCH} _batch)
      list(LENGTH _batch _size)
      if(_size EQUAL 1)
        list(APPEND _keep ${_batch})
        continue()
      endif()
      set(_text "// Generated: a unity batch of ${t}.\n")
      foreach(_f IN LISTS _batch)
        file(RELATIVE_PATH _r ${_dir} ${_f})
        string(APPEND _text "#include \"${_r}\"\n")
      endforeach()
      set(_unity ${_dir}/${t}_${_n}.cpp)
      math(EXPR _n "${_n} + 1")
      file(CONFIGURE OUTPUT ${_unity} CONTENT "${_text}" @ONLY)
      list(APPEND _keep ${_unity})
      list(APPEND _written ${_unity})
      # gcc takes a type of an included source for one of a header, and would
      # warn of a test fixture in an unnamed namespace (-Wsubobject-linkage).
      set(_o ${_opts_${_key}})
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        list(APPEND _o -Wno-subobject-linkage)
      endif()
      if(_o)
        set_source_files_properties(${_unity} TARGET_DIRECTORY ${t} PROPERTIES COMPILE_OPTIONS "${_o}")
      endif()
    endforeach()
  endforeach()
  # Batches of an earlier configure that no longer exist (sources added or
  # removed) go, so that the folder holds exactly what is compiled and the
  # batch check (scripts/check-unity.py) reads no stale batch.
  file(GLOB _old ${_dir}/${t}_*.cpp)
  foreach(_f IN LISTS _old)
    get_filename_component(_name ${_f} NAME)
    if(_name MATCHES "^${t}_[0-9]+\\.cpp$" AND NOT _f IN_LIST _written)
      file(REMOVE ${_f})
    endif()
  endforeach()
  set_property(TARGET ${t} PROPERTY SOURCES ${_keep})
endfunction()

# Every target of DIR and the folders below it, batched.
function(q5_unity_tree dir)
  if(Q5_UNITY_BATCH LESS_EQUAL 1)
    return()
  endif()
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    q5_unity_target(${_t})
  endforeach()
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subs)
    q5_unity_tree(${_d})
  endforeach()
endfunction()
