# Recording-file reader: opening a large generated file and building its model, against the floor of
# reading the same bytes and verifying the index with plain FlatBuffers.
tavorin_add_bench(recording_file_bench
  SOURCES recording_file_bench.cpp
  LIBS shellext_file testing_recording_file)
