# Run by cmake --install (CMakeLists.txt sets DOCS, VERSION, OUT, DOCDIR and
# MANDIR): the man page written again for the prefix being installed into,
# so that its examples name the folder the sample meshes go to, then
# installed. The prefix is known only now (cmake --install --prefix); a
# DESTDIR is staging, not where the files will be used, and stays out of the
# page (file(INSTALL) puts it before the destination itself).
foreach(folder DOCDIR MANDIR)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
set(EXAMPLES "${DOCDIR}/examples")
include("${CMAKE_CURRENT_LIST_DIR}/man_page.cmake")
file(INSTALL DESTINATION "${MANDIR}/man1" TYPE FILE FILES "${OUT}")
