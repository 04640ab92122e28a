# Schema-valid ONVIF media replies for the media client's tests and benchmark.
add_library(testing_onvif_media_replies STATIC onvif_media_replies.cpp)
target_include_directories(testing_onvif_media_replies PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(testing_onvif_media_replies PUBLIC absl::strings)
