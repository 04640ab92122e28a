# The programs built without the sanitizers, for the tests that run whole processes under a preloaded
# failing allocator (testing/failing_malloc.c, which a sanitizer's own allocator would shadow) or under an
# address-space limit (which AddressSanitizer's shadow memory cannot live within). A tree without
# sanitizers uses its own programs; a sanitized tree builds them in a Release tree of its own inside itself
# (build/test/plain: only the programs and what they link).
#
# Sets TAVORIN_PLAIN_TAVORINCLI, TAVORIN_PLAIN_CAMPROBE, TAVORIN_PLAIN_SHELL_HOST (with
# libtavorinshell.so beside it as TAVORIN_PLAIN_SHELL_LIBRARY) and the target failing_malloc; a test
# program that runs them calls tavorin_use_plain_programs(TARGET).
if(NOT TAVORIN_BUILD_TESTS)
  return()
endif()

add_library(failing_malloc SHARED "${PROJECT_SOURCE_DIR}/testing/failing_malloc.c")
set_property(TARGET failing_malloc PROPERTY COMPILE_OPTIONS "")
set_property(TARGET failing_malloc PROPERTY LINK_OPTIONS "")
target_link_libraries(failing_malloc PRIVATE ${CMAKE_DL_LIBS})
# Preloaded in front of failing_malloc: lets pass the allocations of a Boost.Asio strand's creation that no
# program can survive failing (testing/strand_creation.h).
add_library(spared_strand_creation SHARED "${PROJECT_SOURCE_DIR}/testing/spared_strand_creation.c")
set_property(TARGET spared_strand_creation PROPERTY COMPILE_OPTIONS "")
set_property(TARGET spared_strand_creation PROPERTY LINK_OPTIONS "")
target_include_directories(spared_strand_creation PRIVATE "${PROJECT_SOURCE_DIR}")
target_link_libraries(spared_strand_creation PRIVATE ${CMAKE_DL_LIBS})
# The same for a program whose OpenSSL offers no MD5 (testing/withheld_digest.c).
add_library(withheld_digest SHARED "${PROJECT_SOURCE_DIR}/testing/withheld_digest.c")
set_property(TARGET withheld_digest PROPERTY COMPILE_OPTIONS "")
set_property(TARGET withheld_digest PROPERTY LINK_OPTIONS "")
target_link_libraries(withheld_digest PRIVATE OpenSSL::Crypto ${CMAKE_DL_LIBS})

if(TAVORIN_SANITIZE OR TAVORIN_SANITIZE_THREAD)
  include(ExternalProject)
  ExternalProject_Add(tavorin_plain_programs
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${CMAKE_BINARY_DIR}/plain"
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DTAVORIN_BUILD_TESTS=OFF -DTAVORIN_BUILD_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel 2
                  --target tavorincli camprobe_program tavorinshell-host tavorinshell
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  set(TAVORIN_PLAIN_TAVORINCLI "${CMAKE_BINARY_DIR}/plain/tavorincli/tavorincli")
  set(TAVORIN_PLAIN_CAMPROBE "${CMAKE_BINARY_DIR}/plain/camprobe/camprobe")
  set(TAVORIN_PLAIN_SHELL_HOST "${CMAKE_BINARY_DIR}/plain/shellext/tavorinshell-host")
  set(TAVORIN_PLAIN_SHELL_LIBRARY "${CMAKE_BINARY_DIR}/plain/shellext/libtavorinshell.so")
else()
  set(TAVORIN_PLAIN_TAVORINCLI "$<TARGET_FILE:tavorincli>")
  set(TAVORIN_PLAIN_CAMPROBE "$<TARGET_FILE:camprobe_program>")
  set(TAVORIN_PLAIN_SHELL_HOST "$<TARGET_FILE:tavorinshell-host>")
  set(TAVORIN_PLAIN_SHELL_LIBRARY "$<TARGET_FILE:tavorinshell>")
endif()

# Gives TARGET the paths of the plain programs, of failing_malloc, spared_strand_creation and
# withheld_digest as compile definitions (TAVORINCLI_PLAIN_PATH, CAMPROBE_PLAIN_PATH,
# TAVORIN_SHELL_HOST_PLAIN_PATH, TAVORIN_SHELL_LIBRARY_PLAIN_PATH, FAILING_MALLOC_PATH,
# SPARED_STRAND_CREATION_PATH, WITHHELD_DIGEST_PATH) and builds them first.
function(tavorin_use_plain_programs target)
  if(NOT TARGET ${target})
    return()
  endif()
  target_compile_definitions(${target} PRIVATE
    TAVORINCLI_PLAIN_PATH="${TAVORIN_PLAIN_TAVORINCLI}"
    CAMPROBE_PLAIN_PATH="${TAVORIN_PLAIN_CAMPROBE}"
    TAVORIN_SHELL_HOST_PLAIN_PATH="${TAVORIN_PLAIN_SHELL_HOST}"
    TAVORIN_SHELL_LIBRARY_PLAIN_PATH="${TAVORIN_PLAIN_SHELL_LIBRARY}"
    FAILING_MALLOC_PATH="$<TARGET_FILE:failing_malloc>"
    SPARED_STRAND_CREATION_PATH="$<TARGET_FILE:spared_strand_creation>"
    WITHHELD_DIGEST_PATH="$<TARGET_FILE:withheld_digest>")
  add_dependencies(${target} failing_malloc spared_strand_creation withheld_digest)
  if(TARGET tavorin_plain_programs)
    add_dependencies(${target} tavorin_plain_programs)
  else()
    add_dependencies(${target} tavorincli camprobe_program tavorinshell-host tavorinshell)
  endif()
endfunction()
