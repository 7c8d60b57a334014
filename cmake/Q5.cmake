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
  add_executable(${name} ${_s})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${dir})
  target_compile_definitions(${name} PRIVATE Q5_TEST_DATA_DIR="${dir}/data" Q5_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS "${_label}" TIMEOUT 300)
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
