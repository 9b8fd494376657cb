add_library(strivela_engine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ImageEngine.cpp
)
target_include_directories(strivela_engine PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(strivela_engine PUBLIC Qt6::Gui PkgConfig::VIPS)
