# tavorin_flatbuffers(TARGET SCHEMAS a.fbs b.fbs [FLAGS ...])
# Compiles the schemas with flatc at build time into the build tree and makes TARGET an interface library
# whose include directory holds the generated headers (<name>_generated.h).
function(tavorin_flatbuffers target)
  cmake_parse_arguments(F "" "" "SCHEMAS;FLAGS" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_generated")
  set(outputs)
  set(schemas)
  foreach(schema ${F_SCHEMAS})
    get_filename_component(abs "${schema}" ABSOLUTE)
    get_filename_component(stem "${schema}" NAME_WE)
    list(APPEND schemas "${abs}")
    list(APPEND outputs "${out_dir}/${stem}_generated.h")
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
    COMMAND ${FLATC_EXECUTABLE} --cpp --scoped-enums -o "${out_dir}"
            -I "${CMAKE_CURRENT_SOURCE_DIR}" ${F_FLAGS} ${schemas}
    DEPENDS ${schemas} ${FLATC_EXECUTABLE}
    COMMENT "flatc ${target}"
    VERBATIM)
  add_custom_target(${target}_flatc DEPENDS ${outputs})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_flatc)
  target_include_directories(${target} INTERFACE "${out_dir}")
  target_link_libraries(${target} INTERFACE flatbuffers::flatbuffers)
endfunction()
