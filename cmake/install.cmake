# What `cmake --install` puts in place, and the packages CPack makes of it.
#
# Linux: a .deb and a .tar.gz in a Debian system's layout: the programs and
# their lower-case links in bin/, the manual pages gzipped (with pages for
# the links), and in share/doc/torvexal-tools the README with docs/, the
# licence as Debian's machine-readable copyright file, the changelog, and
# the board's example files in examples/.
#
# Windows: a .zip with everything at its top, as a board's file area offers
# it: TX_VIEW.EXE and TX_CLEAN.EXE, README.TXT, LICENSE.TXT, the manual
# pages as plain text (TX_VIEW.TXT, TX_CLEAN.TXT), the board guide
# (BOARDS.TXT), the changelog (CHANGES.TXT), the batch files, FILE_ID.DIZ,
# each text with CR LF line ends, and a sample page (SAMPLE.ANS, .ASC).
include(GNUInstallDirs)

set(TX_DEB_MAINTAINER "The TX_VIEW and TX_CLEAN developers <tx-tools@example.org>" CACHE STRING
    "Maintainer field of the .deb, as Name <address>")
set(tx_doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/torvexal-tools)
set(tx_made ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${tx_made})

# The board's example files, shipped as they stand in examples/board.
set(tx_board_scripts tx_door.sh)
set(tx_board_unix_files tx-clean tx-clean.service tx-clean.timer tx-logs.logrotate tx_view.js)
set(tx_board_windows_files TX_DOOR.CMD TX_TASK.CMD)

# install_link(DIR LINK TARGET): a symbolic link DIR/LINK to TARGET, made
# at install time under DESTDIR.
function(install_link dir link target)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${link}\")
    message(STATUS \"Installing: \${link} -> ${target}\")
    file(CREATE_LINK ${target} \"\${link}\" SYMBOLIC)")
endfunction()

if(WIN32)
  install(TARGETS TX_VIEW TX_CLEAN RUNTIME DESTINATION .)
  find_program(TX_GROFF groff)
  if(NOT TX_GROFF)
    message(FATAL_ERROR "groff is missing: install groff-base (the manual pages as text)")
  endif()
  set(tx_windows_texts)
  # text_for_windows(OUT IN [GROFF]): OUT, with CR LF line ends, made from IN.
  function(text_for_windows out in)
    set(groff "")
    if(ARGN)
      set(groff -DGROFF=${TX_GROFF})
    endif()
    add_custom_command(OUTPUT ${tx_made}/${out}
                       COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${tx_made}/${out} ${groff}
                               -P ${PROJECT_SOURCE_DIR}/cmake/text_file.cmake
                       DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/text_file.cmake VERBATIM)
    set(tx_windows_texts ${tx_windows_texts} ${tx_made}/${out} PARENT_SCOPE)
  endfunction()
  text_for_windows(LICENSE.TXT ${PROJECT_SOURCE_DIR}/LICENSE)
  text_for_windows(TX_VIEW.TXT ${PROJECT_SOURCE_DIR}/man/TX_VIEW.1 GROFF)
  text_for_windows(TX_CLEAN.TXT ${PROJECT_SOURCE_DIR}/man/TX_CLEAN.1 GROFF)
  text_for_windows(BOARDS.TXT ${PROJECT_SOURCE_DIR}/docs/boards.md)
  text_for_windows(CHANGES.TXT ${PROJECT_SOURCE_DIR}/packaging/changelog)
  add_custom_target(windows_texts ALL DEPENDS ${tx_windows_texts})
  install(FILES ${tx_windows_texts} DESTINATION .)
  # FILE_ID.DIZ names the one Windows this zip's programs are built for.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(TX_ZIP_FOR "64-bit Windows (x86-64)")
  else()
    set(TX_ZIP_FOR "32-bit Windows (i686)")
  endif()
  configure_file(packaging/windows/FILE_ID.DIZ.in ${tx_made}/FILE_ID.DIZ @ONLY NEWLINE_STYLE CRLF)
  # Kept with CR LF in the sources (.gitattributes).
  install(FILES packaging/windows/README.TXT ${tx_made}/FILE_ID.DIZ DESTINATION .)
  # The page TX_VIEW writes from the example logs, to preview before a
  # board shows it (a test checks it is the page the programs write now).
  install(FILES examples/page/SAMPLE.ANS examples/page/SAMPLE.ASC DESTINATION .)
  list(TRANSFORM tx_board_windows_files PREPEND examples/board/)
  install(FILES ${tx_board_windows_files} DESTINATION .)
else()
  install(TARGETS TX_VIEW TX_CLEAN RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  find_program(TX_GZIP gzip REQUIRED)
  # gzip_file(OUT IN): OUT, IN compressed the way Debian's packages are
  # (best compression, no name or time stamp in the header).
  set(tx_gzipped)
  function(gzip_file out in)
    add_custom_command(OUTPUT ${tx_made}/${out}
                       COMMAND sh -c "\"$0\" -9nc \"$1\" >\"$2\"" ${TX_GZIP} ${in} ${tx_made}/${out}
                       DEPENDS ${in} VERBATIM)
    set(tx_gzipped ${tx_gzipped} ${tx_made}/${out} PARENT_SCOPE)
  endfunction()
  foreach(program TX_VIEW TX_CLEAN)
    string(TOLOWER ${program} lower)
    # Lower-case names, the way POSIX commands are usually typed.
    install_link(${CMAKE_INSTALL_BINDIR} ${lower} ${program})
    gzip_file(${program}.1.gz ${PROJECT_SOURCE_DIR}/man/${program}.1)
    install(FILES ${tx_made}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install_link(${CMAKE_INSTALL_MANDIR}/man1 ${lower}.1.gz ${program}.1.gz)
  endforeach()
  gzip_file(changelog.gz ${PROJECT_SOURCE_DIR}/packaging/changelog)
  add_custom_target(gzipped_docs ALL DEPENDS ${tx_gzipped})
  install(FILES ${tx_made}/changelog.gz DESTINATION ${tx_doc})

  # The licence as Debian's copyright file: its text as the paragraph of
  # the Expat licence, each line indented, an empty one as " .".
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE tx_license_lines)
  set(TX_LICENSE_PARAGRAPH "")
  foreach(line IN LISTS tx_license_lines)
    if(line STREQUAL "")
      set(line ".")
    endif()
    string(APPEND TX_LICENSE_PARAGRAPH " ${line}\n")
  endforeach()
  string(STRIP "${TX_LICENSE_PARAGRAPH}" TX_LICENSE_PARAGRAPH)
  set(TX_LICENSE_PARAGRAPH " ${TX_LICENSE_PARAGRAPH}")
  configure_file(packaging/copyright.in ${tx_made}/copyright @ONLY)
  install(FILES ${tx_made}/copyright DESTINATION ${tx_doc})

  install(FILES README.md DESTINATION ${tx_doc})
  install(DIRECTORY docs DESTINATION ${tx_doc})
  list(TRANSFORM tx_board_scripts PREPEND examples/board/)
  list(TRANSFORM tx_board_unix_files PREPEND examples/board/)
  list(TRANSFORM tx_board_windows_files PREPEND examples/board/)
  # The wrapper keeps its run bit, so that a copy of it runs as it is.
  install(PROGRAMS ${tx_board_scripts} DESTINATION ${tx_doc}/examples)
  install(FILES ${tx_board_unix_files} ${tx_board_windows_files} DESTINATION ${tx_doc}/examples)
endif()

set(CPACK_PACKAGE_NAME torvexal-tools)
set(CPACK_PACKAGE_VENDOR "The TX_VIEW and TX_CLEAN developers")
set(CPACK_PACKAGE_CONTACT "${TX_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 80 characters in the package's extended description.
set(CPACK_PACKAGE_DESCRIPTION
    "TX_VIEW writes a caller's statistics page for a BBS that runs the Torvexal
file-transfer door: the user's uploads and downloads from the door's logs,
with date, time and file name, as plain code-page-437 text and with ANSI
colour. TX_CLEAN rewrites the door's logs in place without drive letters and
directory paths, safely while the door goes on writing.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
  # The files at the top of the archive, where a board looks for
  # FILE_ID.DIZ.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps knows only this machine's libraries. The programs need
    # the C library, libgcc, libstdc++, libacl and libattr of the target, at
    # least in the versions they were built against.
    set(TX_DEB_ARCHITECTURE ${TX_DEB_ARCH})
    # The version of the installed package installed_as, as a dependency on
    # lib at least in that version (without the epoch).
    function(tx_depend_on lib installed_as)
      execute_process(COMMAND dpkg-query -W -f=\${Version} ${installed_as}
                      OUTPUT_VARIABLE version RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${installed_as} is not installed")
      endif()
      string(REGEX REPLACE "^([0-9]+:)?([0-9]+(\\.[0-9]+)?).*" "\\2" version "${version}")
      set(depends ${depends} "${lib} (>= ${version})" PARENT_SCOPE)
    endfunction()
    set(depends)
    foreach(lib libc6 libgcc-s1 libstdc++6)
      tx_depend_on(${lib} ${lib}-${TX_DEB_ARCH}-cross)
    endforeach()
    # libacl and libattr of the target, installed beside this machine's.
    foreach(lib libacl1 libattr1)
      tx_depend_on(${lib} ${lib}:${TX_DEB_ARCH})
    endforeach()
    string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${depends})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_SYSTEM_NAME Linux-${TX_DEB_ARCH})
  else()
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE TX_DEB_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TX_DEB_ARCHITECTURE})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TX_DEB_MAINTAINER}")
endif()
include(CPack)
