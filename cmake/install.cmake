# What `cmake --install` puts in place, and the packages CPack makes of it:
# a .deb and a .tar.gz on Linux, a .zip on Windows.
include(GNUInstallDirs)

install(TARGETS TX_VIEW TX_CLEAN RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  # Lower-case names, the way POSIX commands are usually typed.
  foreach(program TX_VIEW TX_CLEAN)
    string(TOLOWER ${program} lower)
    install(CODE "
      set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${lower}\")
      message(STATUS \"Installing: \${link} -> ${program}\")
      file(CREATE_LINK ${program} \"\${link}\" SYMBOLIC)")
  endforeach()
endif()
install(FILES man/TX_VIEW.1 man/TX_CLEAN.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/torvexal-tools)

set(CPACK_PACKAGE_NAME torvexal-tools)
set(CPACK_PACKAGE_VENDOR "The TX_VIEW and TX_CLEAN developers")
set(CPACK_PACKAGE_CONTACT "sysop@localhost")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "TX_VIEW writes a per-user statistics page as plain code-page-437 text and with ANSI colour; TX_CLEAN rewrites logs in place without drive letters and directory paths.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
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
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The TX_VIEW and TX_CLEAN developers <sysop@localhost>")
endif()
include(CPack)
