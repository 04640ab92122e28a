# Writer of recording files (".tvn") for the reader's tests and benchmark: plain and encrypted files
# with any content, and deliberate faults. Needs no test framework, so benchmarks can use it too.
add_library(testing_recording_file STATIC
  "${CMAKE_CURRENT_LIST_DIR}/recording_file_writer.cpp")
target_include_directories(testing_recording_file PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_recording_file PUBLIC shellext_file OpenSSL::Crypto)

# Sample files for the shell extension's tests and the demo.
add_library(testing_recording_file_samples STATIC "${CMAKE_CURRENT_LIST_DIR}/recording_file_samples.cpp")
target_link_libraries(testing_recording_file_samples PUBLIC testing_recording_file)
add_executable(recording-file-samples "${CMAKE_CURRENT_LIST_DIR}/recording_file_samples_main.cpp")
target_link_libraries(recording-file-samples PRIVATE testing_recording_file_samples)
