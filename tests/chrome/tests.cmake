strivela_add_test(chrome IconSet LIBS strivela_chrome)
