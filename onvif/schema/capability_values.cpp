// The capability set and the device block; the service blocks are in capability_blocks.cpp.
#include "onvif/schema/capability_values.hpp"

#include "utility/digits.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(OnvifVersion)
ONVIF_SCHEMA_DEFINE(NetworkCapabilities)
ONVIF_SCHEMA_DEFINE(SystemCapabilities)
ONVIF_SCHEMA_DEFINE(SecurityCapabilities)
ONVIF_SCHEMA_DEFINE(IOCapabilities)
ONVIF_SCHEMA_DEFINE(DeviceCapabilities)
ONVIF_SCHEMA_DEFINE(Capabilities)

VersionTriple OnvifVersion::ToVersionTriple() const {
  const int major = Major.value_or(0);
  const std::vector<int> digits = utility::GetDigits(Minor.value_or(0));
  // The numbers keep their 32-bit pattern: a negative major compares above every positive one.
  auto bits = [](int n) { return static_cast<std::uint32_t>(n); };
  if (digits.size() == 1) return VersionTriple(bits(major), 0, bits(digits[0]));
  return VersionTriple(bits(major), bits(digits[0]), bits(digits[1]));
}

VersionTriple Capabilities::GetOnvifVersion() const {
  VersionTriple best;
  if (!Device || !Device->System) return best;
  for (const OnvifVersion& version : Device->System->SupportedVersions) {
    const VersionTriple triple = version.ToVersionTriple();
    if (triple > best) best = triple;
  }
  return best;
}

}  // namespace onvif
