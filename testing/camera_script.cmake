# Canned camera answers by operation, for the camprobe tests, benchmark and demo.
add_library(testing_camera_script STATIC camera_script.cpp)
target_include_directories(testing_camera_script PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_camera_script PUBLIC testing_fake_camera Boost::date_time pugixml::pugixml)

# A stand-alone fake camera for scripts/demo: prints its port and answers camprobe's commands until stopped.
add_executable(fake_camera fake_camera_main.cpp)
target_link_libraries(fake_camera PRIVATE testing_camera_script)
