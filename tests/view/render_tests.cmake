strivela_add_test(view RenderMath LIBS strivela_view)
strivela_add_test(view PageView LIBS strivela_view)
