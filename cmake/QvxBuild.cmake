# Shared compiler settings and the helpers that every folder uses to declare
# its libraries, programs and tests.

set(QVX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wformat=2 -Wnull-dereference -Wimplicit-fallthrough -Wswitch)
if(QVX_WERROR)
  list(APPEND QVX_WARNINGS -Werror)
endif()

# The hardening a Debian package is built with: checked string and memory
# calls (they need the optimiser, so not in a Debug build) and a read-only
# relocation table bound at start.
if(NOT QVX_SANITIZE AND NOT QVX_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro,-z,now)
endif()

if(QVX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QVX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QVX_FUZZ needs clang (CXX=clang++)")
  endif()
  # Everything is built with coverage so the fuzzers can steer through the
  # parsers; the fuzz targets add the libFuzzer main themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# qvx_library(name SOURCES ... [DEPS ...]): a static library whose folder is
# its include root's child, so code includes "platform/dos/paths.h" etc.
function(qvx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QVX_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# qvx_program(name SOURCES ... [DEPS ...]): a program in bin/.
function(qvx_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QVX_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  endif()
endfunction()

# Every test runs with a home and XDG places of the suite's own, so that no
# test reads the user's state (a date offset set with leadbook SETDATE) or
# writes to it (the menu's run log, a shell's history). They are made afresh
# at the start of every ctest run by the fixture qvx_test_home, which every
# test requires; a test that needs places of its own sets them over these.
set(QVX_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(QVX_TEST_ENVIRONMENT HOME=${QVX_TEST_HOME}/home XDG_STATE_HOME=${QVX_TEST_HOME}/state
    XDG_CONFIG_HOME=${QVX_TEST_HOME}/config XDG_RUNTIME_DIR=${QVX_TEST_HOME}/runtime)

# The fixture that makes them, once the top folder has enabled testing.
function(qvx_test_home_fixture)
  add_test(NAME TestHome.MadeAfresh
    COMMAND ${CMAKE_COMMAND} -DQVX_TEST_HOME=${QVX_TEST_HOME} -P ${PROJECT_SOURCE_DIR}/cmake/fresh_test_home.cmake)
  set_tests_properties(TestHome.MadeAfresh PROPERTIES FIXTURES_SETUP qvx_test_home)
endfunction()
if(QVX_TESTS)
  cmake_language(DEFER CALL qvx_test_home_fixture)
endif()

# qvx_script_test(NAME name COMMAND ... [...]): add_test, with the test
# environment, for a test that is no GoogleTest program.
function(qvx_script_test)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  add_test(${ARGN})
  set_property(TEST ${ARG_NAME} APPEND PROPERTY ENVIRONMENT ${QVX_TEST_ENVIRONMENT})
  set_property(TEST ${ARG_NAME} APPEND PROPERTY FIXTURES_REQUIRED qvx_test_home)
endfunction()

# qvx_test(name SOURCES ... [DEPS ...]): a GoogleTest program registered with
# CTest case by case. Tests find the programs under test through QVX_BIN
# (set by CTest, compiled in as the default) and the source tree through
# QVX_SOURCE (compiled in as the default).
function(qvx_test name)
  if(NOT QVX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-bin)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QVX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  # The discovered tests' environment is set by a script that ctest reads
  # after the discovery's: the PROPERTIES of gtest_discover_tests cannot
  # carry a value that is a list.
  set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${properties}
    "foreach(test \${${name}_TESTS})\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES\n"
    "    ENVIRONMENT \"QVX_BIN=${CMAKE_BINARY_DIR}/bin;${QVX_TEST_ENVIRONMENT}\" FIXTURES_REQUIRED qvx_test_home)\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# qvx_fuzzer(name SOURCES ... [DEPS ...]): a libFuzzer target in fuzz-bin/.
function(qvx_fuzzer name)
  if(NOT QVX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QVX_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
