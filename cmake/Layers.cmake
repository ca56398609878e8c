# The layer table, once: each folder's layer and the folders it may use.
# "LOWER" stands for every folder of the layers below; a folder of the same
# layer is named where one is used. docs/architecture.md shows the same table
# and the test "layer_table" holds the two together.
#
# The build enforces it: each folder's library (and its test program) has on
# its include path only a directory of links to the folders it may use, so
# `#include "audio/..."` in media/ does not compile.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(RODUVIDO_LAYER_TABLE
  "1 platform:"
  "2 base: LOWER"
  "3 app: LOWER"
  "3 frame: LOWER"
  "3 gpu: LOWER app frame"
  "4 project: LOWER"
  "4 image: LOWER"
  "4 media: LOWER"
  "4 audio: LOWER"
  "5 render: LOWER"
  "5 effects: LOWER"
  "5 transitions: LOWER effects render"
  "5 text: LOWER effects"
  "6 export: LOWER"
  "6 ai: LOWER"
  "6 net: LOWER"
  "6 disc: LOWER"
  "6 capture: LOWER"
  "7 ui: LOWER"
  "8 mainwindow: LOWER"
  "8 timeline: LOWER"
  "8 bins: LOWER"
  "8 preview: LOWER"
  "8 effectsui: LOWER"
  "8 audioui: LOWER"
  "8 subtitleui: LOWER"
  "8 exportui: LOWER"
  "8 templates: LOWER"
  "8 install: LOWER"
  "9 main: LOWER")

# Reads the table into RODUVIDO_LAYER_FOLDERS, RODUVIDO_LAYER_OF_<folder>
# and RODUVIDO_USES_<folder> (the folders it may use, LOWER expanded) and
# RODUVIDO_SAME_LAYER_USES_<folder> (those of its own layer).
macro(roduvido_read_layer_table)
  set(RODUVIDO_LAYER_FOLDERS)
  foreach(row IN LISTS RODUVIDO_LAYER_TABLE)
    string(REGEX MATCH "^([0-9]+) ([a-z0-9_]+):(.*)$" matched "${row}")
    if(NOT matched)
      message(FATAL_ERROR "Layer table: bad row \"${row}\"")
    endif()
    set(_layer ${CMAKE_MATCH_1})
    set(_folder ${CMAKE_MATCH_2})
    separate_arguments(_named UNIX_COMMAND "${CMAKE_MATCH_3}")
    set(_uses)
    set(_same)
    foreach(name IN LISTS _named)
      if(name STREQUAL "LOWER")
        foreach(lower IN LISTS RODUVIDO_LAYER_FOLDERS)
          if(RODUVIDO_LAYER_OF_${lower} LESS _layer)
            list(APPEND _uses ${lower})
          endif()
        endforeach()
      elseif(NOT DEFINED RODUVIDO_LAYER_OF_${name})
        message(FATAL_ERROR "Layer table: ${_folder} uses ${name}, which is not listed before it")
      elseif(NOT RODUVIDO_LAYER_OF_${name} EQUAL _layer)
        message(FATAL_ERROR "Layer table: ${_folder} names ${name}, which LOWER covers")
      else()
        list(APPEND _uses ${name})
        list(APPEND _same ${name})
      endif()
    endforeach()
    list(APPEND RODUVIDO_LAYER_FOLDERS ${_folder})
    set(RODUVIDO_LAYER_OF_${_folder} ${_layer})
    set(RODUVIDO_USES_${_folder} ${_uses})
    set(RODUVIDO_SAME_LAYER_USES_${_folder} ${_same})
  endforeach()
endmacro()

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DDOC=docs/architecture.md -P cmake/Layers.cmake: the document's
  # layer table and its table of uses within a layer must say what the
  # table above says.
  roduvido_read_layer_table()
  file(STRINGS "${DOC}" lines)
  set(doc_folders)
  set(failures)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\| *([0-9]+) *\\|([^|]*)\\|")
      set(layer ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "`[a-z0-9_]+/`" cells "${CMAKE_MATCH_2}")
      foreach(cell IN LISTS cells)
        string(REGEX REPLACE "[`/]" "" folder "${cell}")
        list(APPEND doc_folders ${folder})
        if(NOT DEFINED RODUVIDO_LAYER_OF_${folder})
          list(APPEND failures "${folder}/ is in the document's layer ${layer} but not in cmake/Layers.cmake")
        elseif(NOT RODUVIDO_LAYER_OF_${folder} EQUAL layer)
          list(APPEND failures "${folder}/ is in layer ${layer} in the document but ${RODUVIDO_LAYER_OF_${folder}} in cmake/Layers.cmake")
        endif()
      endforeach()
    elseif(line MATCHES "^\\| *`([a-z0-9_]+)/` *\\|([^|]*)\\|")
      set(folder ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "`[a-z0-9_]+/`" cells "${CMAKE_MATCH_2}")
      set(doc_uses)
      foreach(cell IN LISTS cells)
        string(REGEX REPLACE "[`/]" "" used "${cell}")
        list(APPEND doc_uses ${used})
      endforeach()
      set(doc_same_${folder} ${doc_uses})
      set(doc_same_named_${folder} TRUE)
    endif()
  endforeach()
  foreach(folder IN LISTS RODUVIDO_LAYER_FOLDERS)
    if(NOT folder IN_LIST doc_folders)
      list(APPEND failures "${folder}/ is in cmake/Layers.cmake but not in the document's layer table")
    endif()
    set(expected ${RODUVIDO_SAME_LAYER_USES_${folder}})
    set(documented ${doc_same_${folder}})
    list(SORT expected)
    list(SORT documented)
    if(NOT "${expected}" STREQUAL "${documented}")
      string(REPLACE ";" ", " expected "${expected}")
      string(REPLACE ";" ", " documented "${documented}")
      list(APPEND failures "${folder}/ uses \"${expected}\" of its own layer in cmake/Layers.cmake but \"${documented}\" in the document")
    endif()
  endforeach()
  if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${DOC} and cmake/Layers.cmake disagree:\n${text}")
  endif()
  message(STATUS "The layer table of ${DOC} matches cmake/Layers.cmake")
  return()
endif()

roduvido_read_layer_table()

# A directory of links to the given source folders (and, for a test program,
# to their test folders), which becomes an include directory.
function(roduvido_layer_view dir folders with_tests)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder IN LISTS folders)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
    if(with_tests AND IS_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/${folder})
      file(MAKE_DIRECTORY ${dir}/tests)
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tests/${folder} ${dir}/tests/${folder} SYMBOLIC)
    endif()
  endforeach()
  if(with_tests)
    file(MAKE_DIRECTORY ${dir}/tests)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tests/support ${dir}/tests/support SYMBOLIC)
  endif()
endfunction()

# Fails the configuration when target links a folder's library it may not
# use (its include directories would let the folder's headers in).
function(roduvido_check_layer_links target folder)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    return()
  endif()
  foreach(lib IN LISTS links)
    set(lib_folder ${lib})
    if(lib STREQUAL "main_services")
      set(lib_folder main)
    endif()
    if(DEFINED RODUVIDO_LAYER_OF_${lib_folder} AND NOT lib_folder STREQUAL folder
       AND NOT lib_folder IN_LIST RODUVIDO_USES_${folder})
      message(FATAL_ERROR "${target} links ${lib}, but ${folder}/ may not use ${lib_folder}/ (cmake/Layers.cmake)")
    endif()
  endforeach()
endfunction()

# Gives each folder's library, and the test program of each folder, an
# include path of only what the table allows. Called once every target is
# defined.
function(roduvido_enforce_layers)
  set(views ${CMAKE_BINARY_DIR}/layers)
  foreach(folder IN LISTS RODUVIDO_LAYER_FOLDERS)
    set(allowed ${folder} ${RODUVIDO_USES_${folder}})
    set(library ${folder})
    if(folder STREQUAL "main")
      set(library main_services)
    endif()
    if(TARGET ${library})
      roduvido_check_layer_links(${library} ${folder})
      roduvido_layer_view(${views}/${folder} "${allowed}" FALSE)
      set_target_properties(${library} PROPERTIES
        INCLUDE_DIRECTORIES ${views}/${folder}
        INTERFACE_INCLUDE_DIRECTORIES ${views}/${folder})
    endif()
    if(TARGET ${folder}_tests)
      roduvido_check_layer_links(${folder}_tests ${folder})
      roduvido_layer_view(${views}/tests_${folder} "${allowed}" TRUE)
      get_target_property(dirs ${folder}_tests INCLUDE_DIRECTORIES)
      list(TRANSFORM dirs REPLACE "^${CMAKE_SOURCE_DIR}$" ${views}/tests_${folder})
      set_target_properties(${folder}_tests PROPERTIES INCLUDE_DIRECTORIES "${dirs}")
    endif()
  endforeach()
endfunction()

if(RODUVIDO_TESTS)
  add_test(NAME layer_table
    COMMAND ${CMAKE_COMMAND} -DDOC=${CMAKE_SOURCE_DIR}/docs/architecture.md
            -P ${CMAKE_SOURCE_DIR}/cmake/Layers.cmake)
endif()
