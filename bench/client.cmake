# Server client: GetFiles and GetRecordings over loopback TLS against a peer with pre-built replies,
# next to their floor (a synchronous TLS client against the same peer); dispatching a large reply next
# to verifying it; the fake server's figures and the echo ceiling of its TLS link.
tavorin_add_bench(client_bench
  SOURCES client_bench.cpp
  LIBS client testing testing_fake_server)
