# Recording-file reader: opening a large generated file and building its model, against the floors of
# reading the same bytes and verifying the index, and of also verifying every frame buffer.
tavorin_add_bench(recording_file_bench
  SOURCES recording_file_bench.cpp
  LIBS shellext_file testing_recording_file)
