# Writes the man page quorvane.1 from the tool's own help texts and option
# table (quorvane-docs), so that the page and the help never differ:
#   cmake -DDOCS=path/to/quorvane-docs -DVERSION=x.y.z -DOUT=quorvane.1 [-DEXAMPLES=folder] -P man_page.cmake
# EXAMPLES is the folder the sample meshes are installed in, which the
# page's examples then name (cmake/install_man_page.cmake sets it).
set(arguments man "${VERSION}")
if(DEFINED EXAMPLES)
  list(APPEND arguments "${EXAMPLES}")
endif()
execute_process(COMMAND "${DOCS}" ${arguments} OUTPUT_VARIABLE page RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DOCS} man failed (${status})")
endif()
file(WRITE "${OUT}" "${page}")
