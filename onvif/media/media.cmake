# The media schema values and the media service client (included from onvif/CMakeLists.txt), and
# their tests.
target_sources(onvif PRIVATE
  schema/media_audio.cpp
  schema/media_video.cpp
  schema/media_encoder_options.cpp
  schema/media_profile.cpp
  schema/media_video_encoding.cpp
  schema/media_video_source_mode.cpp
  schema/media_capabilities.cpp
  media/media_bodies.cpp
  media/media_client.cpp
  media/media_unit_add.cpp
  media/media_unit_profile_token.cpp
  media/media_unit_set.cpp
  media/media_unit_get_token.cpp
  media/media_unit_options.cpp
  media/media_unit_lists.cpp
  media/media_unit_lists_token.cpp
  media/media_unit_sources_profiles.cpp)

tavorin_add_test(onvif_media_tests
  SOURCES
    tests/media_values_test.cpp
    media/tests/media_client_test.cpp
    media/tests/media_operations_test.cpp
    media/tests/media_operation_cases_none.cpp
    media/tests/media_operation_cases_one.cpp
    media/tests/media_operation_cases_list.cpp
    media/tests/media_executor_test.cpp
  LIBS onvif testing testing_fake_camera testing_onvif_media_replies)
tavorin_use_onvif_schemas(onvif_media_tests)
