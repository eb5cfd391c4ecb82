# Fuzz target of the receivers of cue parameters and console timecode: damaged
# and hostile messages applied to a small show through the edit layer.
foreach(lib k7_edit k7_link)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

add_executable(fuzz_cue_parameters ${CMAKE_CURRENT_LIST_DIR}/CueParameterFuzz.cpp)
target_include_directories(fuzz_cue_parameters PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fuzz_cue_parameters PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_cue_parameters PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_cue_parameters PRIVATE k7_link k7_session)
