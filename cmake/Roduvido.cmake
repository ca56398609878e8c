# Shared build settings and the helpers every folder uses.

option(RODUVIDO_PCH "Precompile the GoogleTest and standard headers of each test program" ON)

find_program(RODUVIDO_CCACHE ccache)
if(RODUVIDO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${RODUVIDO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${RODUVIDO_CCACHE})
endif()

find_program(RODUVIDO_MOLD mold)
if(RODUVIDO_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Fuzzing: every library gets libFuzzer's coverage hooks and the sanitizers;
# the fuzz programs themselves link the fuzzer's main (fuzz/CMakeLists.txt).
if(RODUVIDO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "RODUVIDO_FUZZ needs clang (scripts/fuzz.sh selects it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(RODUVIDO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The headers most test sources include, parsed once per test program:
# GoogleTest's header alone costs more than most test files. Only standard
# and GoogleTest headers: our own stay out, so a source still compiles (and
# names its includes) without the precompiled header (-DRODUVIDO_PCH=OFF).
# The libraries get none: their sources include little, and a precompiled
# set of standard headers made them slower to build (docs/performance.md).
set(RODUVIDO_TEST_PCH <gtest/gtest.h> <algorithm> <atomic> <cmath> <cstring> <memory> <string> <thread> <vector>)

function(roduvido_precompile target)
  if(RODUVIDO_PCH)
    # Test programs are C++ only; a C source would need a header list of
    # its own.
    target_precompile_headers(${target} PRIVATE ${ARGN})
    # ccache caches compilations that use a precompiled header only when
    # told to ignore the header's defines and time macros (CMake includes it
    # by full path with -include, which ccache hashes).
    if(RODUVIDO_CCACHE)
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${RODUVIDO_CCACHE}")
    endif()
  endif()
endfunction()

# roduvido_library(<folder> [DEPENDS lib...] [PACKAGES pkg-config-module...])
# One static library per folder, made of every .cpp file in it (subfolders
# included), so adding a file needs no edit here.
function(roduvido_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PACKAGES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  if(ARG_PACKAGES)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(${name}_pkgs REQUIRED IMPORTED_TARGET ${ARG_PACKAGES})
    target_link_libraries(${name} PUBLIC PkgConfig::${name}_pkgs)
  endif()
endfunction()

# roduvido_tests(<folder> [DEPENDS lib...])
# One GoogleTest program per folder of tests/, made of every *_test.cpp in it.
function(roduvido_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${folder}_tests ${sources} ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  roduvido_precompile(${folder}_tests ${RODUVIDO_TEST_PCH})
  target_include_directories(${folder}_tests PRIVATE
    ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${folder}_tests PRIVATE ${folder} ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${folder}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "RODUVIDO_TEST_DATA=${CMAKE_BINARY_DIR}/testdata"
    DISCOVERY_TIMEOUT 60)
endfunction()
