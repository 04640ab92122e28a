# The fake ONVIF camera of the ONVIF client tests and benchmark.
add_library(testing_fake_camera STATIC fake_camera.cpp)
target_include_directories(testing_fake_camera PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_fake_camera PUBLIC tavorin_boost OpenSSL::Crypto pugixml::pugixml Threads::Threads)
