# The three-way merge of two edited shows of 1,000 cues.
k7_bench(merge_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/merge_bench.cpp LIBS k7_report k7_session k7_show)
