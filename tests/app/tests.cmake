strivela_add_test(app Options LIBS strivela_app)
strivela_add_test(app CommandLine LIBS strivela_app)
strivela_add_test(app MainWindow LIBS strivela_app)
