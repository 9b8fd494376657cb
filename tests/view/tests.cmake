include(${CMAKE_CURRENT_LIST_DIR}/render_tests.cmake)
