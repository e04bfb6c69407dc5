# Writes the man page quorvane.1 from the tool's own help texts and option
# table (quorvane-docs), so that the page and the help never differ:
#   cmake -DDOCS=path/to/quorvane-docs -DVERSION=x.y.z -DOUT=quorvane.1 -P man_page.cmake
execute_process(COMMAND "${DOCS}" man "${VERSION}" OUTPUT_VARIABLE page RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${DOCS} man failed (${status})")
endif()
file(WRITE "${OUT}" "${page}")
