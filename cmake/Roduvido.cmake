# Shared build settings and the helpers every folder uses.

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
  target_include_directories(${folder}_tests PRIVATE
    ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${folder}_tests PRIVATE ${folder} ${ARG_DEPENDS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${folder}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "RODUVIDO_TEST_DATA=${CMAKE_BINARY_DIR}/testdata"
    DISCOVERY_TIMEOUT 60)
endfunction()
