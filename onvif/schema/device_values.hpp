#pragma once
// Device management values: inline and attached binary data, system logs and backups, the device
// clock, support information, scopes, the remote user, relay outputs, users and certificates.
// Plain values (onvif/schema/fields.hpp): no shared state, safe to use from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/date_time.hpp"
#include "onvif/schema/enums.hpp"
#include "onvif/schema/fields.hpp"

namespace onvif {

// Raw bytes held as the characters of an element's text.
template <>
struct TextCodec<std::vector<char>> {
  static std::optional<std::vector<char>> Read(const std::string& text) {
    return std::vector<char>(text.begin(), text.end());
  }
  static std::string Write(const std::vector<char>& value) { return std::string(value.begin(), value.end()); }
};

// tt:BinaryData: bytes inline as Base64, compared byte by byte in order.
struct BinaryData {
  static constexpr schema::Form kForm{.declarations = " xmlns:xmime=\"http://www.w3.org/2005/05/xmlmime\""};
  ONVIF_SCHEMA_VALUE(BinaryData, "tt:",
                     (element, Bytes, Data)(attribute.Prefixed("xmime:"), std::optional<std::string>, contentType))
};

// xop:Include: a reference to an MTOM part, and bytes carried inline. The content is written
// escaped, so that whatever it holds the element stays well-formed.
struct Include {
  static constexpr schema::Form kForm{.trailing_declarations = " xmlns:xop=\"http://www.w3.org/2004/08/xop/include\""};
  ONVIF_SCHEMA_VALUE(Include, "xop:", (attribute, std::optional<std::string>, href)(text, std::vector<char>, Content))
  Include(std::optional<std::string> href, const std::string& content)
      : Include(std::move(href), std::vector<char>(content.begin(), content.end())) {}
};

// tt:AttachmentData: an XOP include with the attachment's media type.
struct AttachmentData {
  static constexpr schema::Form kForm{.declarations = " xmlns:xmime=\"http://www.w3.org/2005/05/xmlmime\""};
  ONVIF_SCHEMA_VALUE(AttachmentData, "tt:",
                     (element.Prefixed("xop:"), std::optional<onvif::Include>,
                      Include)(attribute.Prefixed("xmime:"), std::optional<std::string>, contentType))
};

// tt:CertificateUsage: the usage text is the element's own content.
struct CertificateUsage {
  ONVIF_SCHEMA_VALUE(CertificateUsage,
                     "tt:", (text, std::optional<std::string>, Value)(attribute, std::optional<bool>, Critical))
};

// tt:DateTimeRange: both ends kept as the texts received.
struct DateTimeRange {
  ONVIF_SCHEMA_VALUE(DateTimeRange,
                     "tt:", (element, std::optional<std::string>, From)(element, std::optional<std::string>, Until))
};

// tt:SystemLogUri.
struct SystemLogUri {
  ONVIF_SCHEMA_VALUE(SystemLogUri,
                     "tt:", (element, std::optional<SYSTEMLOGTYPE>, Type)(element, std::optional<std::string>, Uri))
};

// tt:SystemLogUriList.
struct SystemLogUriList {
  ONVIF_SCHEMA_VALUE(SystemLogUriList, "tt:", (element, std::vector<SystemLogUri>, SystemLog))
};

// tt:BackupFile.
struct BackupFile {
  ONVIF_SCHEMA_VALUE(BackupFile,
                     "tt:", (element, std::optional<std::string>, Name)(element, std::optional<AttachmentData>, Data))
};

// tt:SystemLog.
struct SystemLog {
  ONVIF_SCHEMA_VALUE(SystemLog, "tt:",
                     (element, std::optional<AttachmentData>, Binary)(element, std::optional<std::string>, String))
};

// tt:SystemDateTime: the device clock.
struct SystemDateTime {
  ONVIF_SCHEMA_VALUE(SystemDateTime, "tt:",
                     (element, std::optional<DATETIMETYPE>,
                      DateTimeType)(element, std::optional<bool>,
                                    DaylightSavings)(element, std::optional<onvif::TimeZone>,
                                                     TimeZone)(element, std::optional<DateTime>,
                                                               UTCDateTime)(element, std::optional<DateTime>,
                                                                            LocalDateTime))
  // The UTC time point; unset when UTCDateTime is unset or does not convert.
  std::optional<boost::posix_time::ptime> GetUtcTime() const;
  // Local clock minus the device's UTC time in milliseconds; 0 when UTCDateTime is unset.
  std::int64_t GetUtcOffset() const;
};

// tt:SupportInformation.
struct SupportInformation {
  ONVIF_SCHEMA_VALUE(SupportInformation,
                     "tt:", (element, std::optional<BinaryData>, Binary)(element, std::optional<std::string>, String))
};

// tt:Scope.
struct Scope {
  ONVIF_SCHEMA_VALUE(Scope, "tt:",
                     (element, std::optional<SCOPEDEFINITIONTYPE>, ScopeDef)(element, std::optional<std::string>,
                                                                             ScopeItem))
};

// tt:RemoteUser.
struct RemoteUser {
  ONVIF_SCHEMA_VALUE(RemoteUser, "tt:",
                     (element, std::optional<std::string>, Username)(element, std::optional<std::string>,
                                                                     Password)(element, std::optional<bool>,
                                                                               UseDerivedPassword))
};

// tt:RelayOutputSettings.
struct RelayOutputSettings {
  ONVIF_SCHEMA_VALUE(RelayOutputSettings, "tt:",
                     (element, std::optional<RELAYMODE>, Mode)(element, std::optional<Duration>,
                                                               DelayTime)(element, std::optional<RELAYIDLESTATE>,
                                                                          IdleState))
};

// tt:RelayOutput.
struct RelayOutput {
  ONVIF_SCHEMA_VALUE(RelayOutput, "tt:",
                     (attribute, std::optional<std::string>, token)(element, std::optional<RelayOutputSettings>,
                                                                    Properties))
};

// tt:User.
struct User {
  ONVIF_SCHEMA_VALUE(User, "tt:",
                     (element, std::optional<std::string>, Username)(element, std::optional<std::string>,
                                                                     Password)(element, std::optional<USERLEVEL>,
                                                                               UserLevel))
};

// tt:Certificate. C++ forbids a member named like its class, so the certificate's bytes (the
// element Certificate) are the member CertificateData.
struct Certificate {
  ONVIF_SCHEMA_VALUE(Certificate, "tt:",
                     (element, std::optional<std::string>, CertificateID)(element.Named("Certificate"),
                                                                          std::optional<BinaryData>, CertificateData))
};

// tt:CertificateWithPrivateKey.
struct CertificateWithPrivateKey {
  ONVIF_SCHEMA_VALUE(CertificateWithPrivateKey, "tt:",
                     (element, std::optional<std::string>,
                      CertificateID)(element, std::optional<BinaryData>,
                                     Certificate)(element, std::optional<BinaryData>, PrivateKey))
};

// tt:CertificateStatus.
struct CertificateStatus {
  ONVIF_SCHEMA_VALUE(CertificateStatus,
                     "tt:", (element, std::optional<std::string>, CertificateID)(element, std::optional<bool>, Status))
};

// tt:CertificateInformation.
struct CertificateInformation {
  ONVIF_SCHEMA_VALUE(
      CertificateInformation, "tt:",
      (element, std::optional<std::string>, CertificateID)(element, std::optional<std::string>,
                                                           IssuerDN)(element, std::optional<std::string>, SubjectDN)(
          element, std::optional<CertificateUsage>, KeyUsage)(element, std::optional<CertificateUsage>,
                                                              ExtendedKeyUsage)(element, std::optional<int>, KeyLength)(
          element, std::optional<std::string>, Version)(element, std::optional<std::string>, SerialNum)(
          element, std::optional<std::string>, SignatureAlgorithm)(element, std::optional<DateTimeRange>, Validity))
};

}  // namespace onvif
