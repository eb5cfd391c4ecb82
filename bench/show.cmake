k7_bench(show_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_bench.cpp LIBS k7_show)
