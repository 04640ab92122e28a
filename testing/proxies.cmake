# Peers of the socket-layer tests: launchers of real proxies, a scripted fake proxy, an echo server.
add_library(testing_proxies STATIC
  proxy_process.cpp
  proxy_launchers.cpp
  proxy_fake.cpp)
target_include_directories(testing_proxies PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_proxies PUBLIC testing Threads::Threads)
