# The cue list, machine control and cue notes windows on a long show: inserting and firing a cue,
# and one 40 ms clock tick, each with the redraw it causes.
if(TARGET k7_grids)
  k7_bench(windows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_bench.cpp
           LIBS k7_grids k7_link k7_session k7_edit k7_show k7_util Qt6::Widgets)
  target_include_directories(windows_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
