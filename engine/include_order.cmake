# Checks that every engine folder includes only folders below it, as
# engine/CMakeLists.txt orders them. Run as a script:
#
#   cmake -DENGINE_DIR=engine -DENGINE_LAYERS="log|math prefs|core|..."
#         -DENGINE_HEADER_MODULES="core.hpp=core ..." -P engine/include_order.cmake
#
# ENGINE_LAYERS: the rows, lowest first, separated by "|"; folders of one row
# are separated by spaces and use none of each other. A header under
# include/engine/ belongs to the folder that holds the .cpp file of the same
# name; ENGINE_HEADER_MODULES names the folder of each header that has none.
# A header under a folder of its own (engine/sdl/include/engine/...) belongs to
# that folder, and so does every file in it.

cmake_minimum_required(VERSION 3.25)

if(NOT ENGINE_DIR OR NOT ENGINE_LAYERS)
  message(FATAL_ERROR "include_order.cmake needs ENGINE_DIR and ENGINE_LAYERS")
endif()
get_filename_component(ENGINE_DIR "${ENGINE_DIR}" ABSOLUTE)

# Rank of each folder: its row.
string(REPLACE "|" ";" rows "${ENGINE_LAYERS}")
set(rank 0)
set(known_folders "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t]+" ";" folders "${row}")
  foreach(folder IN LISTS folders)
    if(folder STREQUAL "")
      continue()
    endif()
    if(DEFINED rank_${folder})
      message(FATAL_ERROR "engine folder '${folder}' stands twice in ENGINE_LAYERS")
    endif()
    set(rank_${folder} ${rank})
    list(APPEND known_folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(problems "")

# Every folder of the engine has its place.
file(GLOB children LIST_DIRECTORIES true RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*")
foreach(child IN LISTS children)
  if(IS_DIRECTORY "${ENGINE_DIR}/${child}" AND NOT child STREQUAL "include" AND NOT DEFINED rank_${child})
    list(APPEND problems "engine/${child} has no row in ENGINE_LAYERS (engine/CMakeLists.txt)")
  endif()
endforeach()

# Who owns each public header.
string(REGEX REPLACE "[ \t\n]+" ";" header_modules "${ENGINE_HEADER_MODULES}")
foreach(entry IN LISTS header_modules)
  if(entry MATCHES "^([A-Za-z0-9_]+)\\.hpp=([A-Za-z0-9_]+)$")
    set(owner_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(NOT entry STREQUAL "")
    message(FATAL_ERROR "ENGINE_HEADER_MODULES: '${entry}' is not header.hpp=folder")
  endif()
endforeach()
file(GLOB public_headers "${ENGINE_DIR}/include/engine/*.hpp")
foreach(header IN LISTS public_headers)
  get_filename_component(name "${header}" NAME_WE)
  if(DEFINED owner_${name})
    continue()
  endif()
  file(GLOB twins RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*/${name}.cpp")
  list(FILTER twins EXCLUDE REGEX "^include/")
  list(LENGTH twins count)
  if(count EQUAL 1)
    string(REGEX REPLACE "/.*" "" folder "${twins}")
    set(owner_${name} ${folder})
  elseif(count EQUAL 0)
    list(APPEND problems "engine/include/engine/${name}.hpp has no ${name}.cpp beside it: name its folder in ENGINE_HEADER_MODULES (engine/CMakeLists.txt)")
  else()
    list(APPEND problems "engine/include/engine/${name}.hpp: ${name}.cpp stands in several folders (${twins}): name its folder in ENGINE_HEADER_MODULES")
  endif()
endforeach()
file(GLOB folder_headers RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*/include/engine/*.hpp")
foreach(header IN LISTS folder_headers)
  get_filename_component(name "${header}" NAME_WE)
  string(REGEX REPLACE "/.*" "" folder "${header}")
  set(owner_${name} ${folder})
endforeach()

# Each file's includes.
file(GLOB_RECURSE sources RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*.cpp" "${ENGINE_DIR}/*.hpp")
foreach(source IN LISTS sources)
  if(source MATCHES "^include/engine/([A-Za-z0-9_]+)\\.hpp$")
    set(folder "${owner_${CMAKE_MATCH_1}}")
    if(folder STREQUAL "")
      continue()  # reported above
    endif()
  else()
    string(REGEX REPLACE "/.*" "" folder "${source}")
  endif()
  if(NOT DEFINED rank_${folder})
    continue()  # reported above
  endif()
  get_filename_component(source_dir "${ENGINE_DIR}/${source}" DIRECTORY)
  file(STRINGS "${ENGINE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/([A-Za-z0-9_]+)\\.hpp[\">]")
      set(name ${CMAKE_MATCH_1})
      if(NOT DEFINED owner_${name})
        list(APPEND problems "engine/${source} includes engine/${name}.hpp, which is no engine header")
        continue()
      endif()
      set(used "${owner_${name}}")
      set(what "engine/${name}.hpp")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(what "${CMAKE_MATCH_1}")
      get_filename_component(target "${source_dir}/${what}" ABSOLUTE)
      file(RELATIVE_PATH relative "${ENGINE_DIR}" "${target}")
      if(relative MATCHES "^\\.\\./" OR NOT EXISTS "${target}")
        continue()  # outside the engine, or found on another include path
      endif()
      string(REGEX REPLACE "/.*" "" used "${relative}")
    else()
      continue()  # a system or library header
    endif()
    if(used STREQUAL folder)
      continue()
    endif()
    if(NOT DEFINED rank_${used} OR NOT rank_${used} LESS rank_${folder})
      list(APPEND problems "engine/${source} (${folder}) includes ${what} (${used}), which is not below it")
    endif()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listed "${problems}")
  message(FATAL_ERROR "Engine include order broken in ${count} place(s):\n  ${listed}\n"
                      "Each folder may include only folders of the rows before its own in ENGINE_LAYERS (engine/CMakeLists.txt).")
endif()
list(LENGTH sources checked)
message(STATUS "Engine include order holds: ${checked} files")
