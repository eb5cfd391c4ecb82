# Control-group assignments that ripple through a long show: the edit alone, and
# from the channel selector with the control group editor and cue list open.
if(TARGET k7_grids)
  k7_bench(controlgroups_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/controlgroups_bench.cpp
           LIBS k7_grids k7_link k7_session k7_edit k7_show k7_util Qt6::Widgets)
  target_include_directories(controlgroups_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
