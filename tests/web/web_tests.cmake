# The web build: the demo game published by tools/build-web.sh into the build
# folder, then read in headless Chromium (tests/web/page_test.py). The
# libraries come from their cache (~/.cache/velmora/web-libs) once built; a
# cold build of them takes minutes, hence the long timeout. Not under the
# sanitizers: nothing of the desktop build runs in it.
if(NOT VELMORA_SANITIZE)
  add_test(NAME web.page
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/web/page_test.sh ${CMAKE_SOURCE_DIR}/game ${CMAKE_BINARY_DIR}/web
            ${CMAKE_BINARY_DIR})
  set_tests_properties(web.page PROPERTIES TIMEOUT 3600 RUN_SERIAL TRUE)
endif()
