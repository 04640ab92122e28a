tavorin_add_bench(onvif_media_bench
  SOURCES onvif_media_bench.cpp
  LIBS onvif testing_fake_camera testing_onvif_media_replies)
