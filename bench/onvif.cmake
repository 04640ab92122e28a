tavorin_add_bench(onvif_bench
  SOURCES onvif_bench.cpp
  LIBS onvif testing_fake_camera)
