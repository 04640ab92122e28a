# Server client: request throughput over loopback TLS against the fake server, dispatch of a large
# reply, and the byte ceiling of the same TLS link measured with a plain echo.
tavorin_add_bench(client_bench
  SOURCES client_bench.cpp
  LIBS client testing testing_fake_server)
