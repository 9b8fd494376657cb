# Archive readers (ZIP family, RAR) and the extraction step: no widgets.
add_library(strivela_archives STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ArchiveExtraction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTKUnrar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiskSpaceGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibarchiveRarBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnpackTarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnrarSoBackend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cUnzip.cpp
)
target_include_directories(strivela_archives PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(strivela_archives PUBLIC strivela_loading Qt6::Core LibArchive::LibArchive ${CMAKE_DL_LIBS})

# The password window.
add_library(strivela_loading_widgets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PasswordDialog.cpp
)
target_include_directories(strivela_loading_widgets PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(strivela_loading_widgets PUBLIC strivela_loading Qt6::Widgets)
