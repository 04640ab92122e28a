# Verification and conversion of the server client's reply bodies.
tavorin_add_bench(schema_bench
  SOURCES schema_bench.cpp
  LIBS client)
