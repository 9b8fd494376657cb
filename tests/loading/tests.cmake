include(${CMAKE_CURRENT_LIST_DIR}/core_tests.cmake)
