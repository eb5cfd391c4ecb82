# The diff, file hash and GO preview at 100, 1,000 and 10,000 cues of real size,
# with the ratios to plain reads of the same files.
k7_bench(scale_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scale_bench.cpp LIBS k7_cli k7_report k7_session k7_show k7_util)
