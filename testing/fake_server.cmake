# The fake recording server of the server-client tests, benchmarks and demo.
add_library(testing_fake_server STATIC fake_server.cpp)
target_include_directories(testing_fake_server PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_fake_server PUBLIC client testing OpenSSL::SSL ZLIB::ZLIB Threads::Threads)

# A stand-alone fake server for scripts/demo: prints its port and serves sample data until stopped.
add_executable(fake_server fake_server_main.cpp)
target_link_libraries(fake_server PRIVATE testing_fake_server)
