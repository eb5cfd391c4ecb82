k7_bench(link_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp LIBS k7_link)
target_include_directories(link_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
