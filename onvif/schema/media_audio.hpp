/*
 * Each struct wraps a single ONVIF_SCHEMA_VALUE member list in the tt: namespace. The
 * configurations repeat a common pattern: Name and UseCount are elements, while token is an
 * attribute. Option sets use std::vector for repeated elements and std::optional for single ones,
 * so "no tokens" is an empty vector rather than an unset value.
 */
#pragma once
// The audio values of the media schema: sources, source, encoder, output and decoder configurations
// and their options (one declaration each; the engine in fields.hpp reads, writes and compares them).
// Plain values, any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/date_time.hpp"
#include "onvif/schema/fields.hpp"
#include "onvif/schema/media_support.hpp"

namespace onvif {

// token is an XML attribute, whereas Channels is a child element. Both are optional, so a source
// without Channels leaves it unset rather than zero.
struct AudioSource {
  ONVIF_SCHEMA_VALUE(AudioSource, "tt:",
                     (attribute, std::optional<std::string>, token)(element, std::optional<std::int32_t>, Channels))
};

struct AudioSourceConfiguration {
  ONVIF_SCHEMA_VALUE(AudioSourceConfiguration, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::int32_t>,
                                                                 UseCount)(attribute, std::optional<std::string>,
                                                                           token)(element, std::optional<std::string>,
                                                                                  SourceToken))
};

struct AudioSourceConfigurationOptions {
  // Holds a single list member, so a default-constructed value carries an empty token list.
  ONVIF_SCHEMA_VALUE(AudioSourceConfigurationOptions, "tt:", (element, std::vector<std::string>, InputTokensAvailable))
};

struct AudioEncoderConfiguration {
  // Adds the encoding enumeration, the bitrate and sample rate as 32-bit integers, the multicast
  // settings, and a session timeout held as a Duration to the shared name, use count and token.
  ONVIF_SCHEMA_VALUE(AudioEncoderConfiguration, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::int32_t>, UseCount)(
                         attribute, std::optional<std::string>, token)(element, std::optional<AUDIOENCODING>, Encoding)(
                         element, std::optional<std::int32_t>,
                         Bitrate)(element, std::optional<std::int32_t>,
                                  SampleRate)(element, std::optional<MulticastConfiguration>,
                                              Multicast)(element, std::optional<Duration>, SessionTimeout))
};

struct AudioEncoderConfigurationOptions {
  ONVIF_SCHEMA_VALUE(AudioEncoderConfigurationOptions,
                     "tt:", (element, std::vector<AudioEncoderConfigurationOption>, Options))
};

struct AudioOutputConfiguration {
  // SendPrimacy is kept as a string, not an enumeration. OutputLevel is a 32-bit integer that
  // OutputLevelRange in the options can bound.
  ONVIF_SCHEMA_VALUE(AudioOutputConfiguration, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::int32_t>, UseCount)(
                         attribute, std::optional<std::string>,
                         token)(element, std::optional<std::string>,
                                OutputToken)(element, std::optional<std::string>,
                                             SendPrimacy)(element, std::optional<std::int32_t>, OutputLevel))
};

struct AudioOutputConfigurationOptions {
  // Both token and send-primacy lists may repeat. The allowed output level is a single optional
  // IntRange.
  ONVIF_SCHEMA_VALUE(AudioOutputConfigurationOptions, "tt:",
                     (element, std::vector<std::string>,
                      OutputTokensAvailable)(element, std::vector<std::string>,
                                             SendPrimacyOptions)(element, std::optional<IntRange>, OutputLevelRange))
};

struct AudioDecoderConfiguration {
  ONVIF_SCHEMA_VALUE(AudioDecoderConfiguration, "tt:",
                     (element, std::optional<std::string>, Name)(element, std::optional<std::int32_t>,
                                                                 UseCount)(attribute, std::optional<std::string>,
                                                                           token))
};

struct AudioDecoderConfigurationOptions {
  // Each option type is qualified with ::onvif:: because the member of the same name would
  // otherwise hide the type in class scope.
  ONVIF_SCHEMA_VALUE(AudioDecoderConfigurationOptions, "tt:",
                     (element, std::optional<::onvif::AACDecOptions>,
                      AACDecOptions)(element, std::optional<::onvif::G711DecOptions>,
                                     G711DecOptions)(element, std::optional<::onvif::G726DecOptions>, G726DecOptions))
};

}  // namespace onvif
