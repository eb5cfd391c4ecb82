# Fuzz target of the session and preset file readers (and of saving into what
# they read), and the program that writes its seed files with the show builder.
foreach(lib k7_session k7_show k7_util)
  target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

add_executable(fuzz_session ${CMAKE_CURRENT_LIST_DIR}/SessionFuzz.cpp)
target_include_directories(fuzz_session PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(fuzz_session PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_session PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_session PRIVATE k7_session)

add_executable(fuzz_session_seeds ${CMAKE_CURRENT_LIST_DIR}/SessionSeeds.cpp)
target_include_directories(fuzz_session_seeds PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_session_seeds PRIVATE k7_session)
