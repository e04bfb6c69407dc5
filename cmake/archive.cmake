# Makes one package archive from the manifest cmake/packages.cmake writes:
#   cmake -DMANIFEST=build/package/NAME.cmake -P cmake/archive.cmake
# The folder NAME is staged afresh under STAGE: the programs stripped, the
# files as they are, the texts with the archive's line ends, the examples as
# they are, and with CHECKSUMS a SHA256SUMS of all of them. The archive is written under a
# temporary name in DIST and renamed into place only when complete, so a
# failure leaves an archive already there as it was.
include(${MANIFEST})

set(folder ${STAGE}/${NAME})
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder})

foreach(program IN LISTS PROGRAMS)
  get_filename_component(file_name ${program} NAME)
  file(COPY ${program} DESTINATION ${folder})
  execute_process(COMMAND ${STRIP} --strip-all ${folder}/${file_name} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${STRIP} could not strip ${program}")
  endif()
endforeach()

# Files as they are, each at its place in the folder (DESTINATION=SOURCE).
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} destination)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${entry}" ${split} -1 source)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} is missing: it goes into ${NAME} as ${destination}")
  endif()
  configure_file(${source} ${folder}/${destination} COPYONLY)
endforeach()

# Windows' own editors expect CRLF; the sources have LF.
foreach(text IN LISTS TEXTS)
  get_filename_component(file_name ${text} NAME)
  file(READ ${text} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  if(LINE_ENDS STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" content "${content}")
  endif()
  file(WRITE ${folder}/${file_name} "${content}")
endforeach()

file(COPY ${EXAMPLES} DESTINATION ${folder})

# Lines as sha256sum -c reads them, in the order of the names.
if(CHECKSUMS)
  file(GLOB_RECURSE staged RELATIVE ${folder} ${folder}/*)
  list(SORT staged)
  set(sums "")
  foreach(file_name IN LISTS staged)
    file(SHA256 ${folder}/${file_name} hash)
    string(APPEND sums "${hash}  ${file_name}\n")
  endforeach()
  file(WRITE ${folder}/SHA256SUMS "${sums}")
endif()

# The entries in the order of their names, each with the time of
# SOURCE_DATE_EPOCH when it is set (string(TIMESTAMP) reads it), else now.
file(GLOB_RECURSE entries RELATIVE ${STAGE} ${folder}/*)
list(SORT entries)
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S UTC" UTC)
if(FORMAT STREQUAL "zip")
  set(mode cf)
  set(format --format=zip)
else()
  set(mode czf)
  set(format --format=gnutar)
endif()
file(MAKE_DIRECTORY ${DIST})
set(archive ${DIST}/${NAME}.${FORMAT})
set(partial ${DIST}/.${NAME}.${FORMAT}.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${mode} ${partial} ${format} "--mtime=${stamp}" -- ${entries}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "could not write ${archive}")
endif()
file(RENAME ${partial} ${archive})
