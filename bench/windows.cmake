# The cue clock with its windows: one 40 ms tick while a step runs, with the redraw it causes.
if(TARGET k7_grids)
  k7_bench(windows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/windows_bench.cpp
           LIBS k7_grids k7_link k7_session k7_edit k7_show k7_util Qt6::Widgets)
  target_include_directories(windows_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
