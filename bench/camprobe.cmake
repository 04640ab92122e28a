if(TARGET camprobe_program)
  tavorin_add_bench(camprobe_bench
    SOURCES camprobe_bench.cpp
    LIBS testing testing_camera_script)
  target_compile_definitions(camprobe_bench PRIVATE CAMPROBE_PATH="$<TARGET_FILE:camprobe_program>")
  add_dependencies(camprobe_bench camprobe_program)
endif()
