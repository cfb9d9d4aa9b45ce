# What `cmake --install` puts where, and the Debian package CPack makes of it:
# the programs under bin/ (with the lower-case qvxmenu beside QVXMENU), the
# README, the copyright and changelog files and the examples (the demo install,
# a menu file to start from and a watch's settings among them) under
# share/doc/qvx/, the manual pages compressed under share/man/man1/, the
# systemd user service of the converters' --watch, and bash completion for
# every program.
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

# Manual pages and the changelog are installed compressed, as Debian wants
# them (gzip -n: no name or time stamp inside, so the same page gives the same
# file). They are compressed when the project is built.
find_program(QVX_GZIP gzip REQUIRED)
set(qvx_doc_dir ${PROJECT_BINARY_DIR}/doc)
set(qvx_compressed)
function(qvx_compress source output)
  get_filename_component(plain ${output} NAME_WLE)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${plain}
    COMMAND ${QVX_GZIP} -9nf ${dir}/${plain}
    DEPENDS ${source} VERBATIM)
  set(qvx_compressed ${qvx_compressed} ${output} PARENT_SCOPE)
endfunction()

file(GLOB QVX_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(qvx_man_gz)
foreach(page ${QVX_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  qvx_compress(${page} ${qvx_doc_dir}/man1/${name}.gz)
  list(APPEND qvx_man_gz ${qvx_doc_dir}/man1/${name}.gz)
endforeach()
qvx_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${qvx_doc_dir}/changelog.gz)
add_custom_target(qvx_docs ALL DEPENDS ${qvx_compressed})

install(FILES ${qvx_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
qvx_install_link(QVXMENU.1.gz qvxmenu.1.gz ${CMAKE_INSTALL_MANDIR}/man1)
# One page tells of the three converters.
qvx_install_link(vantorconv.1.gz survconv.1.gz ${CMAKE_INSTALL_MANDIR}/man1)
qvx_install_link(vantorconv.1.gz zephconv.1.gz ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md packaging/copyright ${qvx_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples USE_SOURCE_PERMISSIONS
        PATTERN ".gitattributes" EXCLUDE)

# The user service that runs a converter's --watch (qvx-watch@NAME, set up by
# ~/.config/qvx/NAME.env), under share/ so that systemd finds it wherever the
# package goes: /usr/share and /usr/local/share, and ~/.local/share for an
# install into ~/.local. It names the converters by the directory they are
# installed in, known only at install time.
install(CODE "
  set(QVX_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/qvx-watch@.service.in\"
    \"${PROJECT_BINARY_DIR}/systemd/qvx-watch@.service\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/systemd/qvx-watch@.service\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/systemd/user\")")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/qvx-watch@.service.in)

# bash-completion loads a program's completion from the file of its name.
foreach(command ${QVX_INSTALLED_PROGRAMS} qvxmenu)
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "field agents' illustration converters, program menu and modem routines")
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/description)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link, with the versions they need, come from
# dpkg-shlibdeps (dpkg-dev) where it is installed; CPack needs `file` for it.
find_program(QVX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(QVX_FILE file)
if(QVX_DPKG_SHLIBDEPS AND QVX_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# packaging/strip.cmake strips the staged programs.
set(CPACK_QVX_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip.cmake)
include(CPack)
