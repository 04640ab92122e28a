# Verification and conversion of the server client's reply bodies.
tavorin_add_bench(schema_bench
  SOURCES schema_bench.cpp
  LIBS client)

# The subscription snapshot built from and read back into native records through the record maps.
tavorin_add_bench(state_bench
  SOURCES state_bench.cpp
  LIBS client testing_fake_server)
