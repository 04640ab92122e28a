#pragma once
// Schema-valid reply bodies of the ONVIF media service (the response element, declaring the trt
// prefix itself; tt is declared by the envelope). Plain functions, safe on any thread.
#include <string>

namespace testing_support {

// One "trt:Profiles" element with token Profile_<index>, every configuration kind set.
std::string MediaProfileXml(int index);
// A GetProfilesResponse holding `count` such profiles, Profile_1 first.
std::string GetProfilesReply(int count);

std::string VideoEncoderConfigurationOptionsReply();
std::string StreamUriReply();
std::string VideoSourcesReply();
std::string VideoSourceConfigurationReply();
std::string ServiceCapabilitiesReply();
std::string VideoSourceModesReply();
std::string VideoSourceConfigurationOptionsReply();
std::string AudioEncoderConfigurationOptionsReply();
std::string AudioDecoderConfigurationOptionsReply();
std::string MetadataConfigurationOptionsReply();
std::string AudioOutputConfigurationOptionsReply();
std::string AudioSourcesReply();

}  // namespace testing_support
