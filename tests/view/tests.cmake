include(${CMAKE_CURRENT_LIST_DIR}/render_tests.cmake)
strivela_add_test(view ImageEngine LIBS strivela_engine)
