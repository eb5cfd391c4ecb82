# Undo and redo with the cue windows open on a long show, and the editor's
# autosave of a 16 MB show measured for how long it holds the window up.
if(TARGET k7_app)
  k7_bench(history_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp
           LIBS k7_app k7_grids k7_session k7_edit k7_show k7_util Qt6::Widgets)
  target_include_directories(history_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
