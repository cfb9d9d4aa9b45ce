# Run by CPack on the staged files before it makes the package: strips the
# programs as Debian's own packaging tools do, the compiler's .comment and
# .note sections with the debugging symbols.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
foreach(program ${programs})
  if(NOT IS_SYMLINK ${program})
    execute_process(COMMAND ${CPACK_QVX_STRIP} --remove-section=.comment --remove-section=.note ${program}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "could not strip ${program}")
    endif()
  endif()
endforeach()
