# Session transfer over loopback sockets: one block's round trip, and a 20 MB session.
if(TARGET k7_linknet)
  k7_bench(transfer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp LIBS k7_linknet k7_link Qt6::Network)
  target_include_directories(transfer_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
