# Checks that every engine module includes and links only the modules below
# it (the list is cmake/layers.cmake):
#   cmake -DROOT=<folder holding engine/> -DLINKS=<file> -P cmake/check_layers.cmake
# LINKS holds "TARGET MODULE LINKED_TARGET LINKED_MODULE" lines; the configure
# writes the engine's to <build>/engine_links.txt. Lines starting with # are
# skipped.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

if(NOT ROOT OR NOT LINKS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder holding engine/> -DLINKS=<file> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
if(NOT IS_DIRECTORY ${ROOT}/engine OR NOT EXISTS ${LINKS})
  message(FATAL_ERROR "layers: no ${ROOT}/engine or no ${LINKS} (configure the build first)")
endif()
file(STRINGS ${LINKS} links REGEX "^[^#]")
nh_layers_check_tree(${ROOT}/engine "${links}" errors)
if(errors)
  nh_layers_report("${errors}" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "engine layers: every include and link points down")
