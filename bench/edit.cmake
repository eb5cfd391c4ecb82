k7_bench(edit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp LIBS k7_cli)
