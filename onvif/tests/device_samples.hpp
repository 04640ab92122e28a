#pragma once
// Sample arguments for every parameter type of the device operations, so that tests can call any
// operation of the table with schema-valid arguments: CallWithSamples(&DeviceClient::XBody) and
// CallWithSamples(&DeviceClient::XFuture, client).
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "onvif/device/device_client.hpp"

namespace onvif_test {

template <class T>
struct SampleOf;

template <class T>
T Sample() {
  return SampleOf<T>::Make();
}

// A text the schema types of the text parameters accept (xs:string, xs:token, tt:ReferenceToken,
// xs:anyURI), with a character that must be escaped.
template <>
struct SampleOf<std::string> {
  static std::string Make() { return "onvif://www.onvif.org/location/a&b"; }
};
template <>
struct SampleOf<bool> {
  static bool Make() { return true; }
};
template <class T>
struct SampleOf<std::optional<T>> {
  static std::optional<T> Make() { return Sample<T>(); }
};
// The optional texts are identifiers, names and, for CreateCertificate, xs:dateTime values.
template <>
struct SampleOf<std::optional<std::string>> {
  static std::optional<std::string> Make() { return "2024-01-31T12:00:00Z"; }
};
// One item: some lists (DeleteStorageConfiguration's Token) allow no more.
template <class T>
struct SampleOf<std::vector<T>> {
  static std::vector<T> Make() { return {Sample<T>()}; }
};
template <class E>
requires onvif::SchemaEnum<E>
struct SampleOf<E> {
  static E Make() { return static_cast<E>(onvif::EnumTraits<E>::texts.size() - 1); }
};

// Schema-valid samples of the value types the device operations take (device_samples.cpp).
#define ONVIF_TEST_SAMPLE(T) \
  template <>                \
  struct SampleOf<T> {       \
    static T Make();         \
  };
ONVIF_TEST_SAMPLE(onvif::IPAddressFilter)
ONVIF_TEST_SAMPLE(onvif::User)
ONVIF_TEST_SAMPLE(onvif::BinaryData)
ONVIF_TEST_SAMPLE(onvif::Certificate)
ONVIF_TEST_SAMPLE(onvif::CertificateWithPrivateKey)
ONVIF_TEST_SAMPLE(onvif::CertificateStatus)
ONVIF_TEST_SAMPLE(onvif::IPAddress)
ONVIF_TEST_SAMPLE(onvif::Dot1XConfiguration)
ONVIF_TEST_SAMPLE(onvif::NetworkHost)
ONVIF_TEST_SAMPLE(onvif::NetworkInterfaceSetConfiguration)
ONVIF_TEST_SAMPLE(onvif::NetworkProtocol)
ONVIF_TEST_SAMPLE(onvif::RelayOutputSettings)
ONVIF_TEST_SAMPLE(onvif::TimeZone)
ONVIF_TEST_SAMPLE(onvif::DateTime)
ONVIF_TEST_SAMPLE(onvif::BackupFile)
ONVIF_TEST_SAMPLE(onvif::device::StorageConfigurationData)
ONVIF_TEST_SAMPLE(onvif::Duration)
#undef ONVIF_TEST_SAMPLE

template <class R, class... A>
auto CallWithSamples(R (*function)(A...)) {
  return function(Sample<std::decay_t<A>>()...);
}

template <class R, class C, class... A>
auto CallWithSamples(R (C::*function)(A...), C* object) {
  return (object->*function)(Sample<std::decay_t<A>>()...);
}

inline std::string BodyText(const std::string& body) { return body; }
inline std::string BodyText(const onvif::device::MtomBody& body) { return body.first; }

// A network interface configuration that only turns DHCP on for IPv4.
onvif::NetworkInterfaceSetConfiguration DhcpOnly();
// A backup file whose bytes are included by `href`, and the bytes of a file as text.
onvif::BackupFile BackupWithHref(const std::string& href, const std::string& bytes);
std::string BackupBytes(const onvif::BackupFile& file);

}  // namespace onvif_test
