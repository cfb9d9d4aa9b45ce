# What `cmake --install` puts where, and the Debian package CPack makes of it:
# the programs under bin/ (with the lower-case qvxmenu beside QVXMENU), the
# README and the examples (the demo install among them) under
# share/doc/qvx/, the manual pages under share/man/man1/, and bash
# completion for the converters and casedump.
include(GNUInstallDirs)

set(QVX_INSTALLED_PROGRAMS vantorconv survconv zephconv QVXMENU leadbook casedump qvxattrib menureq)
foreach(program ${QVX_INSTALLED_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# Links are made at install time, under the prefix given then (--prefix).
function(qvx_install_link target name directory)
  install(CODE "
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${directory}\")
    file(MAKE_DIRECTORY \"\${dir}\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E create_symlink ${target} \"\${dir}/${name}\")")
endfunction()
qvx_install_link(QVXMENU qvxmenu ${CMAKE_INSTALL_BINDIR})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples USE_SOURCE_PERMISSIONS
        PATTERN ".gitattributes" EXCLUDE)

file(GLOB QVX_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${QVX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
qvx_install_link(QVXMENU.1 qvxmenu.1 ${CMAKE_INSTALL_MANDIR}/man1)
# One page tells of the three converters.
qvx_install_link(vantorconv.1 survconv.1 ${CMAKE_INSTALL_MANDIR}/man1)
qvx_install_link(vantorconv.1 zephconv.1 ${CMAKE_INSTALL_MANDIR}/man1)

foreach(command vantorconv survconv zephconv casedump)
  install(FILES completion/qvx.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME ${command})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvx)
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 1.0.0)
endif()
set(CPACK_PACKAGE_CONTACT "QVX package maintainers <qvx-maintainers@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Field agents' package: illustration converters, the program menu QVXMENU, modem routines")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The three illustration converters turn print files into case files for the presentation
software; QVXMENU is the agents' program menu; leadbook runs the prospect manager's machine
routines (modem, date, disk space, file handles).")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
