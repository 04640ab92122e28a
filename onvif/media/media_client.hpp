#pragma once
// onvif::media::MediaClient, the client of a camera's ONVIF media service (media_client_class.hpp),
// with its 68 response classes and the schema values they carry: what a caller of the client
// includes. Threads: see media_client_class.hpp.
#include "onvif/media/media_client_class.hpp"
#include "onvif/media/media_responses.hpp"
