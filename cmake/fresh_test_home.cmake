# cmake -DQVX_TEST_HOME=DIR -P fresh_test_home.cmake: the tests' home and XDG
# places, empty, with a runtime directory only the user may enter (as a
# login's is); what an earlier run left there is gone.
file(REMOVE_RECURSE ${QVX_TEST_HOME})
foreach(dir home state config runtime)
  file(MAKE_DIRECTORY ${QVX_TEST_HOME}/${dir})
endforeach()
file(CHMOD ${QVX_TEST_HOME} ${QVX_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
