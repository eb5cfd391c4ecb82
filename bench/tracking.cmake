# The tracking table on a 1,000-cue show of real console size: whole table, update after an edit.
k7_bench(tracking_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tracking_bench.cpp LIBS k7_report k7_session k7_show)
