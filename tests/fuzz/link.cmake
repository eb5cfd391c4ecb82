# Fuzz target of the link's framing and dispatch: bytes from peers on streams
# and in datagrams, with the watchdog ticking in between.
target_compile_options(k7_link PRIVATE -fsanitize=fuzzer-no-link)
# (the show and session libraries are instrumented by the session target)

add_executable(fuzz_link ${CMAKE_CURRENT_LIST_DIR}/LinkFuzz.cpp)
target_include_directories(fuzz_link PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(fuzz_link PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_link PRIVATE -fsanitize=fuzzer)
target_link_libraries(fuzz_link PRIVATE k7_link k7_session)

# Seed inputs: one stream per show-data message kind, built on the demo show.
add_executable(fuzz_link_seeds ${CMAKE_CURRENT_LIST_DIR}/LinkSeeds.cpp)
target_include_directories(fuzz_link_seeds PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(fuzz_link_seeds PRIVATE k7_link k7_session)
