/*
 * Emits the out-of-line members of the device values declared with ONVIF_SCHEMA_VALUE, and gives
 * SystemDateTime two readers that both defer to its UTCDateTime field.
 */
#include "onvif/schema/device_values.hpp"

namespace onvif {

ONVIF_SCHEMA_DEFINE(BinaryData)
ONVIF_SCHEMA_DEFINE(Include)
ONVIF_SCHEMA_DEFINE(AttachmentData)
ONVIF_SCHEMA_DEFINE(CertificateUsage)
ONVIF_SCHEMA_DEFINE(DateTimeRange)
ONVIF_SCHEMA_DEFINE(SystemLogUri)
ONVIF_SCHEMA_DEFINE(SystemLogUriList)
ONVIF_SCHEMA_DEFINE(BackupFile)
ONVIF_SCHEMA_DEFINE(SystemLog)
ONVIF_SCHEMA_DEFINE(SystemDateTime)
ONVIF_SCHEMA_DEFINE(SupportInformation)
ONVIF_SCHEMA_DEFINE(Scope)
ONVIF_SCHEMA_DEFINE(RemoteUser)
ONVIF_SCHEMA_DEFINE(RelayOutputSettings)
ONVIF_SCHEMA_DEFINE(RelayOutput)
ONVIF_SCHEMA_DEFINE(User)
ONVIF_SCHEMA_DEFINE(Certificate)
ONVIF_SCHEMA_DEFINE(CertificateWithPrivateKey)
ONVIF_SCHEMA_DEFINE(CertificateStatus)
ONVIF_SCHEMA_DEFINE(CertificateInformation)

std::optional<boost::posix_time::ptime> SystemDateTime::GetUtcTime() const {
  // Both branches are optionals, so callers cannot tell a missing UTCDateTime from one that fails
  // to convert.
  return UTCDateTime ? UTCDateTime->GetPosixTime() : std::nullopt;
}

// A missing UTCDateTime yields 0, indistinguishable from a real offset of 0.
std::int64_t SystemDateTime::GetUtcOffset() const { return UTCDateTime ? UTCDateTime->GetOffset() : 0; }

}  // namespace onvif
