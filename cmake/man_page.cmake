# Writes the man page quorvane.1 from the tool's own help, so that the two
# never differ: cmake -DTOOL=path/to/quorvane -DVERSION=x.y.z -DOUT=quorvane.1 -P man_page.cmake
execute_process(COMMAND "${TOOL}" help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} help failed (${status})")
endif()
# roff: a backslash is \e, a minus \-, and a line may not start with . or '.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE "${OUT}"
  ".TH QUORVANE 1 \"\" \"quorvane ${VERSION}\" \"User Commands\"\n"
  ".SH NAME\n"
  "quorvane \\- the Modeler command Quorvane LE on mesh files: copies of a background mesh on selected polygons\n"
  ".SH DESCRIPTION\n"
  "The text below is what \\fBquorvane help\\fR prints; \\fBquorvane help\\fR \\fICOMMAND\\fR shows one command.\n"
  ".PP\n"
  ".nf\n"
  "${help}"
  ".fi\n")
