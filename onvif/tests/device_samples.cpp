/*
 * Defines the schema-valid sample values declared in the header, each built field by field, plus
 * DHCP and backup-file helpers that tests also call directly. Composite samples reuse simpler ones
 * through Sample<T>(), so both certificate samples carry the same BinaryData bytes. The
 * NetworkInterfaceSetConfiguration and BackupFile samples are built by DhcpOnly and
 * BackupWithHref.
 */
#include "onvif/tests/device_samples.hpp"

namespace onvif_test {

onvif::NetworkInterfaceSetConfiguration DhcpOnly() {
  onvif::NetworkInterfaceSetConfiguration configuration;
  // IPv4 is optional and must be created before DHCP can be set; every other field keeps its
  // default.
  configuration.IPv4.emplace();
  configuration.IPv4->DHCP = true;
  return configuration;
}

// The file name is fixed. Data is created before its Include, which carries the given href and
// bytes.
onvif::BackupFile BackupWithHref(const std::string& href, const std::string& bytes) {
  onvif::BackupFile file;
  file.Name = "backup.bin";
  file.Data.emplace();
  file.Data->Include = onvif::Include(href, bytes);
  return file;
}

std::string BackupBytes(const onvif::BackupFile& file) {
  // A file without Data or without Include gives an empty text, the same result as included
  // content that is empty.
  if (!file.Data || !file.Data->Include) return {};
  // Copies the included content byte by byte, so the BackupFile sample gives "xyz".
  return std::string(file.Data->Include->Content.begin(), file.Data->Include->Content.end());
}

onvif::IPAddressFilter SampleOf<onvif::IPAddressFilter>::Make() {
  // An Allow filter with a single IPv4 prefix of length 24.
  onvif::IPAddressFilter filter;
  filter.Type = onvif::IPADDRESSFILTERTYPE::Allow;
  onvif::PrefixedIPv4Address address;
  address.Address = "192.168.0.0";
  address.PrefixLength = 24;
  filter.IPv4Address.push_back(address);
  return filter;
}

onvif::User SampleOf<onvif::User>::Make() {
  onvif::User user;
  user.Username = "viewer";
  // The & must be escaped when written to XML, so this password tests the request writer's
  // escaping.
  user.Password = "p&ss";
  user.UserLevel = onvif::USERLEVEL::User;
  return user;
}

onvif::BinaryData SampleOf<onvif::BinaryData>::Make() {
  onvif::BinaryData data;
  // Mixes low bytes with one above 127, so the data is not plain ASCII text.
  data.Data = {1, 2, 3, 250};
  data.contentType = "application/octet-stream";
  return data;
}

onvif::Certificate SampleOf<onvif::Certificate>::Make() {
  onvif::Certificate certificate;
  certificate.CertificateID = "cert1";
  // Reuses the BinaryData sample rather than building its own bytes.
  certificate.CertificateData = Sample<onvif::BinaryData>();
  return certificate;
}

onvif::CertificateWithPrivateKey SampleOf<onvif::CertificateWithPrivateKey>::Make() {
  onvif::CertificateWithPrivateKey certificate;
  certificate.CertificateID = "cert1";
  certificate.Certificate = Sample<onvif::BinaryData>();
  // The certificate and the private key get the same BinaryData sample bytes.
  certificate.PrivateKey = Sample<onvif::BinaryData>();
  return certificate;
}

onvif::CertificateStatus SampleOf<onvif::CertificateStatus>::Make() {
  onvif::CertificateStatus status;
  status.CertificateID = "cert1";
  status.Status = true;
  return status;
}

onvif::IPAddress SampleOf<onvif::IPAddress>::Make() {
  onvif::IPAddress address;
  address.Type = onvif::IPTYPE::IPv4;
  address.IPv4Address = "192.168.0.1";
  return address;
}

onvif::Dot1XConfiguration SampleOf<onvif::Dot1XConfiguration>::Make() {
  onvif::Dot1XConfiguration configuration;
  configuration.Dot1XConfigurationToken = "dot1x";
  configuration.Identity = "camera";
  configuration.EAPMethod = 0;
  return configuration;
}

onvif::NetworkHost SampleOf<onvif::NetworkHost>::Make() {
  return onvif::NetworkHost(onvif::NETWORKHOSTTYPE::IPv4, "192.168.0.2");
}

onvif::NetworkInterfaceSetConfiguration SampleOf<onvif::NetworkInterfaceSetConfiguration>::Make() { return DhcpOnly(); }

onvif::NetworkProtocol SampleOf<onvif::NetworkProtocol>::Make() {
  onvif::NetworkProtocol protocol;
  protocol.Name = onvif::NETWORKPROTOCOLTYPE::HTTP;
  protocol.Enabled = true;
  // Two ports, so a protocol's port list is written and read with more than one item.
  protocol.Port = {80, 8080};
  return protocol;
}

onvif::RelayOutputSettings SampleOf<onvif::RelayOutputSettings>::Make() {
  onvif::RelayOutputSettings settings;
  settings.Mode = onvif::RELAYMODE::Bistable;
  settings.DelayTime = onvif::Duration(0, 0, 0, 0, 0, 1);
  settings.IdleState = onvif::RELAYIDLESTATE::Closed;
  return settings;
}

onvif::TimeZone SampleOf<onvif::TimeZone>::Make() {
  onvif::TimeZone zone;
  zone.TZ = "CET-1CEST,M3.5.0,M10.5.0/3";
  return zone;
}

onvif::DateTime SampleOf<onvif::DateTime>::Make() {
  return onvif::DateTime(boost::posix_time::ptime(boost::gregorian::date(2024, 1, 31), boost::posix_time::hours(12)));
}

// With the href "cid:part1" and content "xyz", BackupBytes of this sample returns "xyz".
onvif::BackupFile SampleOf<onvif::BackupFile>::Make() { return BackupWithHref("cid:part1", "xyz"); }

onvif::device::StorageConfigurationData SampleOf<onvif::device::StorageConfigurationData>::Make() {
  onvif::device::StorageConfigurationData data;
  data.LocalPath = "/mnt/storage";
  data.StorageUri = "nfs://192.168.0.3/export";
  // User is optional and must be created before its name and password are set.
  data.User.emplace();
  data.User->UserName = "nfs";
  data.User->Password = "secret";
  data.type = "NFS";
  return data;
}

onvif::Duration SampleOf<onvif::Duration>::Make() { return onvif::Duration(0, 0, 0, 0, 0, 10); }

}  // namespace onvif_test
