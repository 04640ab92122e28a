tavorin_add_bench(onvif_schema_bench
  SOURCES onvif_schema_bench.cpp onvif_topic_bench.cpp
  LIBS onvif)
