tavorin_add_bench(onvif_bench
  SOURCES onvif_bench.cpp
  LIBS onvif testing_fake_camera)
tavorin_add_bench(onvif_device_bench
  SOURCES onvif_device_bench.cpp
  LIBS onvif testing_fake_camera)
tavorin_add_bench(onvif_reply_bench
  SOURCES onvif_reply_bench.cpp
  LIBS testing_onvif_reply_harness)
