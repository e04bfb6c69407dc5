# The archives users download, written into QUORVANE_DIST_DIR (dist/ at the
# top of the sources) by one target per build:
#   the Windows build (mingw-w64):  quorvane_windows_archive
#     quorvane-le-VERSION-windows-x64.zip: quorvane.p, quorvane.exe, QUICKSTART.txt, LICENSE,
#     examples/, SHA256SUMS
#   a native Linux build:           quorvane_linux_archive
#     quorvane-le-VERSION-linux-x64.tar.gz: quorvane, quorvane.1, LICENSE, examples/
#   the Emscripten build (emcmake): quorvane_web_archive
#     quorvane-le-VERSION-web.zip: the page (web/page/), three.js (three/, its LICENSE
#     kept), quorvane-web.js, quorvane-web.wasm, run_tool.js, LICENSE, examples/
# Each archive holds one folder of its own name; its programs are stripped
# copies of the built ones (cmake/archive.cmake makes it). script/package
# builds all three; VERSION is the project's version, as everywhere else.
set(QUORVANE_DIST_DIR "${CMAKE_SOURCE_DIR}/dist" CACHE PATH "Folder the package archives are written into")
set(QUORVANE_PACKAGE_PREFIX quorvane-le-${PROJECT_VERSION})

# One archive target: NAME (its file name without the extension), FORMAT (zip
# or tar.gz), LINE_ENDS of its text files (LF or CRLF), CHECKSUMS (ON: a
# SHA256SUMS of its files inside), PROGRAMS (stripped on the way in), FILES
# (DESTINATION=SOURCE, copied as they are), TEXTS and the examples/ folder.
# DEPENDS: the targets that build them. The target runs at every build of
# it, and writes the archive anew.
function(quorvane_archive target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;FORMAT;LINE_ENDS;CHECKSUMS" "PROGRAMS;FILES;TEXTS;DEPENDS")
  set(manifest ${CMAKE_BINARY_DIR}/package/${arg_NAME}.cmake)
  file(GENERATE OUTPUT ${manifest} CONTENT
"set(NAME \"${arg_NAME}\")
set(FORMAT \"${arg_FORMAT}\")
set(LINE_ENDS \"${arg_LINE_ENDS}\")
set(CHECKSUMS \"${arg_CHECKSUMS}\")
set(PROGRAMS \"${arg_PROGRAMS}\")
set(FILES \"${arg_FILES}\")
set(TEXTS \"${arg_TEXTS}\")
set(EXAMPLES \"${CMAKE_SOURCE_DIR}/examples\")
set(STRIP \"${CMAKE_STRIP}\")
set(STAGE \"${CMAKE_BINARY_DIR}/package\")
set(DIST \"${QUORVANE_DIST_DIR}\")
")
  add_custom_target(${target}
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -P ${CMAKE_SOURCE_DIR}/cmake/archive.cmake
    DEPENDS ${arg_DEPENDS}
    COMMENT "Writing ${QUORVANE_DIST_DIR}/${arg_NAME}.${arg_FORMAT}"
    VERBATIM)
endfunction()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  quorvane_archive(quorvane_windows_archive
    NAME ${QUORVANE_PACKAGE_PREFIX}-windows-x64 FORMAT zip LINE_ENDS CRLF CHECKSUMS ON
    PROGRAMS $<TARGET_FILE:quorvane_module> $<TARGET_FILE:quorvane>
    TEXTS ${CMAKE_SOURCE_DIR}/QUICKSTART.txt ${CMAKE_SOURCE_DIR}/LICENSE
    DEPENDS quorvane_module quorvane)
elseif(EMSCRIPTEN)
  # three.js from npm, as web/page/package-lock.json pins it (script/package installs it there).
  set(QUORVANE_WEB_NPM "${CMAKE_SOURCE_DIR}/build/web-npm/node_modules" CACHE PATH
      "Folder of the page's npm packages (three)")
  set(page ${CMAKE_SOURCE_DIR}/web/page)
  file(GLOB page_names CONFIGURE_DEPENDS RELATIVE ${page} ${page}/*.html ${page}/*.js ${page}/*.css)
  set(page_files "")
  foreach(name IN LISTS page_names)
    list(APPEND page_files ${name}=${page}/${name})
  endforeach()
  set(three ${QUORVANE_WEB_NPM}/three)
  set(built ${CMAKE_BINARY_DIR}/web)
  quorvane_archive(quorvane_web_archive
    NAME ${QUORVANE_PACKAGE_PREFIX}-web FORMAT zip LINE_ENDS LF CHECKSUMS OFF
    FILES ${page_files}
      three/three.module.js=${three}/build/three.module.js three/three.core.js=${three}/build/three.core.js
      three/addons/controls/OrbitControls.js=${three}/examples/jsm/controls/OrbitControls.js
      three/LICENSE=${three}/LICENSE
      quorvane-web.js=${built}/quorvane-web.js quorvane-web.wasm=${built}/quorvane-web.wasm
      run_tool.js=${built}/run_tool.js
    TEXTS ${CMAKE_SOURCE_DIR}/LICENSE)
  add_dependencies(quorvane_web_archive quorvane_web)
elseif(NOT CMAKE_CROSSCOMPILING)
  quorvane_archive(quorvane_linux_archive
    NAME ${QUORVANE_PACKAGE_PREFIX}-linux-x64 FORMAT tar.gz LINE_ENDS LF CHECKSUMS OFF
    PROGRAMS $<TARGET_FILE:quorvane>
    TEXTS ${QUORVANE_MAN_PAGE} ${CMAKE_SOURCE_DIR}/LICENSE
    DEPENDS quorvane quorvane_man_page)
endif()
