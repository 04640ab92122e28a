# The fake recording server of the server-client tests, benchmarks and demo, and the repeating reply
# bodies of the size tests and the fuzz seeds (repeated_bodies.hpp).
add_library(testing_fake_server STATIC fake_server.cpp fake_server_bodies.cpp repeated_bodies.cpp)
target_include_directories(testing_fake_server PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_fake_server PUBLIC client testing OpenSSL::SSL ZLIB::ZLIB Threads::Threads)

# A stand-alone fake server for scripts/demo: prints its port and serves sample data until stopped.
add_executable(fake_server fake_server_main.cpp)
target_link_libraries(fake_server PRIVATE testing_fake_server)

# Bodies written by flatc from JSON through the client's schema, for the tests that must not build a
# body with the maps that read it.
add_library(testing_flatc_bodies STATIC flatc_bodies.cpp)
target_include_directories(testing_flatc_bodies PUBLIC "${PROJECT_SOURCE_DIR}")
target_compile_definitions(testing_flatc_bodies PRIVATE
  TAVORIN_FLATC="${FLATC_EXECUTABLE}"
  TAVORIN_CLIENT_DIR="${PROJECT_SOURCE_DIR}/client")
target_link_libraries(testing_flatc_bodies PUBLIC tavorin_boost)

# The client that records its notifications as lines of text (recording_client.hpp).
add_library(testing_recording_client STATIC
  recording_client.cpp recording_client_1.cpp recording_client_2.cpp recording_client_3.cpp)
target_include_directories(testing_recording_client PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_recording_client PUBLIC client)
