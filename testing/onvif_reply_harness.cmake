# Camera replies through every ONVIF reply reader and camprobe's printing, and the reply shapes that
# the amplification and growth tests, the reply fuzz target and the decoding benchmark share.
add_library(testing_onvif_reply_harness STATIC onvif_reply_harness.cpp onvif_reply_shapes.cpp)
target_include_directories(testing_onvif_reply_harness PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_onvif_reply_harness PUBLIC onvif camprobe absl::strings absl::str_format)
