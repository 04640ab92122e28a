# Every dependency is a Debian package installed by scripts/install-deps; nothing is downloaded here.
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT CONFIG REQUIRED COMPONENTS program_options regex thread date_time)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(pugixml REQUIRED)
find_package(FlatBuffers REQUIRED)
find_package(absl REQUIRED)
find_program(FLATC_EXECUTABLE flatc REQUIRED)

# Asio is used header-only; keep it off deprecated interfaces.
add_library(tavorin_boost INTERFACE)
target_link_libraries(tavorin_boost INTERFACE Boost::boost Threads::Threads)
target_compile_definitions(tavorin_boost INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_BIND_GLOBAL_PLACEHOLDERS)
