# The include fence, run as a test: cmake -DSOURCE_DIR=<src> -P IncludeFence.cmake
#
# Every folder of the sources is a floor that may include only its own
# headers and those of the floors below it, named from the source root
# ("platform/paths.h"). The include paths of the libraries keep to that, but
# a path relative to the including file gets around them, so no include line
# may climb out of its folder with "../".

cmake_minimum_required(VERSION 3.22)

# The folders that are floors, and for each folder whose floors are checked
# the folders (or single headers) it may include from.
set(floors platform settings orders docs exchange app)
set(floor_platform platform)
set(floor_settings settings platform)
set(floor_orders orders settings platform)
set(floor_docs docs orders settings platform)
set(floor_exchange exchange docs orders settings platform)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder: ${SOURCE_DIR}")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.in")
list(SORT sources)
set(refused "")
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
  string(REGEX MATCH "^[^/]+" folder "${source}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
      set(target "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    if(target MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND refused "${source}: ${line} (climbs out of its folder)")
      continue()
    endif()
    if(NOT DEFINED floor_${folder} OR NOT target MATCHES "^([^/]+)/")
      continue()
    endif()
    set(named "${CMAKE_MATCH_1}")
    if(named IN_LIST floors AND NOT named IN_LIST floor_${folder} AND NOT target IN_LIST floor_${folder})
      list(JOIN floor_${folder} ", " allowed)
      list(APPEND refused "${source}: ${line} (${folder} may include only: ${allowed})")
    endif()
  endforeach()
endforeach()

if(refused)
  foreach(entry IN LISTS refused)
    message("${entry}")
  endforeach()
  message(FATAL_ERROR "The include lines above break the floors.")
endif()
