include(${CMAKE_CURRENT_LIST_DIR}/core_tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/archive_tests.cmake)
