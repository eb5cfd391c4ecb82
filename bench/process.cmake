k7_bench(process_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/process_bench.cpp LIBS k7_session k7_util)
target_compile_definitions(process_bench PRIVATE K7REV_PROGRAM="$<TARGET_FILE:k7rev>")
add_dependencies(process_bench k7rev)
