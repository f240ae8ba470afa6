# Include paths that follow the layers. Sources include project headers by folder
# ("surface/DrawingSurface.h"), so a path to the source root would let any target include
# any folder. Instead each target gets a folder of its own in the build tree holding links
# to the source folders it owns, and hands that folder on to what links it: a target sees
# its own folders and those of the targets it links, and an include against the layers
# does not find its header.
#
#   tavix_layer(<target> <folder>...)
function(tavix_layer target)
  set(dir ${CMAKE_BINARY_DIR}/layers/${target})
  foreach(folder IN LISTS ARGN)
    tavix_layer_link(${PROJECT_SOURCE_DIR}/${folder} ${dir}/${folder})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()

# Makes `link` show the source folder `source`. A subfolder with a CMakeLists.txt of its
# own belongs to another target (platform/qt, surface/qt): such a folder is shown entry by
# entry without that subfolder, so only what links the other target sees it. The entries
# are globbed again at every build, so a new header is found.
function(tavix_layer_link source link)
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(GLOB own_targets ${source}/*/CMakeLists.txt)
  if(NOT own_targets)
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
    return()
  endif()
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})  # a link made before the folder had a target of its own
  endif()
  file(MAKE_DIRECTORY ${link})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${source}/*)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      continue()
    endif()
    if(NOT IS_SYMLINK ${link}/${name})
      file(CREATE_LINK ${entry} ${link}/${name} SYMBOLIC)
    endif()
  endforeach()
endfunction()
