# Where each target finds the tree's headers. Includes are spelled from the
# top of the tree ("sim/host/host.h"), but no target takes the top as its
# include path: each takes a folder of the build holding links to its own
# part's folder alone, and a library passes that folder on to what links
# it. A part's headers are so found only by the targets that link its
# library, and an include the links do not state fails to compile.
# (script/check_includes checks the includes against the arrows.)

# Gives `target` the headers under each PATH, a folder or a file of the tree
# relative to its top: for itself, and for what links it unless the target is
# an executable.
function(quorvane_headers target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  set(root ${CMAKE_BINARY_DIR}/headers/${target})
  foreach(path ${ARGN})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
      message(FATAL_ERROR "quorvane_headers(${target}): no ${path} in the tree")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
