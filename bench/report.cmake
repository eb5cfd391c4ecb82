# The GO preview, the show comparison and the cue sheet on a show of 1,000 cues.
k7_bench(report_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp LIBS k7_report k7_session k7_show)
