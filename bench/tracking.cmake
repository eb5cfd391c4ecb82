# The tracking table on a 1,000-cue show of real console size: whole table, update after an edit.
k7_bench(tracking_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracking_bench.cpp LIBS k7_report k7_session k7_show)

# The tracking window on that show, offscreen: repainting a screenful, and scrolling a page of cues.
if(TARGET k7_grids)
  k7_bench(tracking_window_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracking_window_bench.cpp
           LIBS k7_grids k7_report k7_link k7_session k7_edit k7_show k7_util Qt6::Widgets)
  target_include_directories(tracking_window_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
