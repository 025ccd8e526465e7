# The Debian package: built with cpack, unpacked into a scratch root, its
# player run on its demo game under Xvfb.
add_test(NAME package.debian
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
          $<TARGET_FILE:velmora>)
set_tests_properties(package.debian PROPERTIES TIMEOUT 300 RUN_SERIAL ON)

# The committed icon is the generator's.
add_test(NAME package.icon_reproduces
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/icon_test.sh $<TARGET_FILE:make_game> ${CMAKE_SOURCE_DIR})
