#pragma once
// Every value of the media schema, for the media client and its callers. Plain values, any thread.
#include "onvif/schema/media_audio.hpp"
#include "onvif/schema/media_capabilities.hpp"
#include "onvif/schema/media_profile.hpp"
#include "onvif/schema/media_video.hpp"
#include "onvif/schema/media_video_encoding.hpp"
