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
    set(link ${dir}/${folder})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()
