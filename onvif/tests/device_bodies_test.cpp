// The device service client's table: every operation's signal settings, and every body the table can
// build (with sample arguments) through the schema validator and against literal texts.
#include <gtest/gtest.h>

#include "onvif/device/device_client.hpp"
#include "onvif/device/device_signals.hpp"
#include "onvif/tests/device_samples.hpp"
#include "onvif/tests/service_test.hpp"

namespace onvif_test {
namespace {

using onvif::device::DeviceClient;
using onvif::device::DeviceOperation;

constexpr const char* kDeviceNamespace = "http://www.onvif.org/ver10/device/wsdl/";

// One operation as the table row declares it. number is the operation's DeviceOperation value, and
// element and reported are the row's arguments turned into text.
struct Row {
  std::string name;
  int number;
  bool authenticate;
  std::string element;
  std::string reported;
  std::string body;  // with sample arguments
};

// One entry per table row, in table order, with the body built from sample arguments.
std::vector<Row> Rows() {
  std::vector<Row> rows;
// Each row in operations.def expands to one push_back. Shape, Params, Args and Fields are taken
// but unused here, and CallWithSamples calls the row's static body builder with sample arguments.
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, Element, Reported, Shape, Params, Args, Fields)      \
  rows.push_back(Row{#Name, static_cast<int>(DeviceOperation::Name), Authenticate, #Element, #Reported, \
                     BodyText(CallWithSamples(&DeviceClient::Name##Body))});
#include "onvif/device/operations.def"
  return rows;
}

TEST(DeviceTable, NumbersActionsAndFlagsComeFromTheRows) {
  auto client = std::make_shared<DeviceClient>(NewMutex());
  // Init is given an empty camera address and is expected to return 1. The signals are still
  // checked afterwards, because each operation's settings are there either way.
  ASSERT_EQ(client->Init(std::nullopt, sock::ProxyParams(), "", "", "", 0, false, false), 1);  // signals all the same
  const DeviceClient::Signals* signals = client->signals();
  ASSERT_NE(signals, nullptr);
  std::vector<std::string> names;
// The same rows expand again. For each operation, its signal must carry the row's number, an
// action made of the device namespace plus the operation's name, the row's authentication flag,
// and no WS-Addressing.
#define ONVIF_DEVICE_OPERATION(Name, Authenticate, ...)                           \
  EXPECT_EQ(signals->Name->operation(), static_cast<int>(DeviceOperation::Name)); \
  EXPECT_EQ(signals->Name->action(), kDeviceNamespace + std::string(#Name));      \
  EXPECT_EQ(signals->Name->authenticate(), Authenticate) << #Name;                \
  EXPECT_FALSE(signals->Name->addressing());                                      \
  names.push_back(#Name);
#include "onvif/device/operations.def"
  // 80 rows means the valid operation numbers run from 0 to 79, which is why the error-switch test
  // uses 80 as out of range.
  ASSERT_EQ(names.size(), 80u);
  // The two exceptions to the alphabetical numbering.
  EXPECT_EQ(names[19], "GetDynamicDNS");
  EXPECT_EQ(names[18], "GetDNS");
  EXPECT_EQ(names[24], "GetDPAddresses");
  EXPECT_EQ(names[33], "GetNTP");
  EXPECT_EQ(names[42], "GetSystemDateAndTime");
  EXPECT_EQ(names[79], "SystemReboot");
  // This operation is sent without credentials, so the client can read the camera's clock before
  // it has to sign anything.
  EXPECT_FALSE(signals->GetSystemDateAndTime->authenticate());
  // After Destroy the signals are gone and signals() returns null.
  client->Destroy();
  EXPECT_EQ(client->signals(), nullptr);
}

TEST(DeviceBodies, EveryBodyPassesTheSchemaValidator) {
  // Without the validator executable the test stops here and prints the path it looked for.
  ASSERT_TRUE(std::filesystem::exists(ValidatorPath())) << ValidatorPath();
  DeviceClient client(NewMutex());
  const std::vector<Row> rows = Rows();
  std::vector<std::string> envelopes;
  envelopes.reserve(rows.size());
  // Every body is wrapped with the same fixed envelope arguments, so only the body differs from
  // one envelope to the next.
  for (const Row& row : rows) envelopes.push_back(client.BuildEnvelope(false, false, "a", {}, "", row.body));
  // One verdict comes back per envelope, in the same order, and an empty verdict means the
  // envelope passed. That order lets index i pair each verdict with its row.
  const std::vector<std::string> verdicts = ValidateEnvelopes(envelopes);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(verdicts[i], "") << rows[i].name << "\n" << rows[i].body;
}

TEST(DeviceBodies, FixedBodiesAreTheEmptyElement) {
  EXPECT_EQ(DeviceClient::GetDNSBody(), "<s:Body><tds:GetDNS/></s:Body>");
  // 36 is the length of "<s:Body><tds:SystemReboot/></s:Body>": 8 for the opening tag, plus 19 for
  // the empty element, plus 9 for the closing tag.
  EXPECT_EQ(DeviceClient::SystemRebootBody().size(), 36u);
  EXPECT_EQ(DeviceClient::GetSystemDateAndTimeBody(), "<s:Body><tds:GetSystemDateAndTime/></s:Body>");
}

TEST(DeviceBodies, ArgumentsAreWrittenAsTheRowsSay) {
  // Each case checks one writing rule. Enumerations given by number are written as their text, and
  // & and < are escaped. An empty string still writes its element. Optional arguments set to
  // nullopt are left out. An empty list writes only the open and close tags of its parent.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {DeviceClient::GetCapabilitiesBody(onvif::CAPABILITYCATEGORY(3)),
       "<s:Body><tds:GetCapabilities><tds:Category>Events</tds:Category></tds:GetCapabilities></s:Body>"},
      {DeviceClient::GetDot11StatusBody("a<b&c"),
       "<s:Body><tds:GetDot11Status><tds:InterfaceToken>a&lt;b&amp;c</tds:InterfaceToken></tds:GetDot11Status></"
       "s:Body>"},
      {DeviceClient::GetCertificateInformationBody(""),
       "<s:Body><tds:GetCertificateInformation><tds:CertificateID></tds:CertificateID></tds:GetCertificateInformation>"
       "</s:Body>"},
      {DeviceClient::GetPkcs10RequestBody("c1", std::nullopt, std::nullopt),
       "<s:Body><tds:GetPkcs10Request><tds:CertificateID>c1</tds:CertificateID></tds:GetPkcs10Request></s:Body>"},
      {DeviceClient::GetServicesBody(false),
       "<s:Body><tds:GetServices><tds:IncludeCapability>false</tds:IncludeCapability></tds:GetServices></s:Body>"},
      {DeviceClient::GetSystemLogBody(onvif::SYSTEMLOGTYPE(1)),
       "<s:Body><tds:GetSystemLog><tds:LogType>Access</tds:LogType></tds:GetSystemLog></s:Body>"},
      {DeviceClient::AddScopesBody({"a&b", "c"}),
       "<s:Body><tds:AddScopes><tds:ScopeItem>a&amp;b</tds:ScopeItem><tds:ScopeItem>c</tds:ScopeItem></tds:AddScopes>"
       "</s:Body>"},
      {DeviceClient::AddScopesBody({}), "<s:Body><tds:AddScopes></tds:AddScopes></s:Body>"},
      {DeviceClient::CreateCertificateBody(std::nullopt, "a<b", "c&d", "a<b"),
       "<s:Body><tds:CreateCertificate><tds:Subject>a&lt;b</tds:Subject><tds:ValidNotBefore>c&amp;d"
       "</tds:ValidNotBefore><tds:ValidNotAfter>a&lt;b</tds:ValidNotAfter></tds:CreateCertificate></s:Body>"},
      {DeviceClient::SetSystemDateAndTimeBody(onvif::DATETIMETYPE(1), false, std::nullopt, std::nullopt),
       "<s:Body><tds:SetSystemDateAndTime><tds:DateTimeType>NTP</tds:DateTimeType><tds:DaylightSavings>false"
       "</tds:DaylightSavings></tds:SetSystemDateAndTime></s:Body>"},
      {DeviceClient::SetDynamicDNSBody(onvif::DYNAMICDNSTYPE(0), std::nullopt, std::nullopt),
       "<s:Body><tds:SetDynamicDNS><tds:Type>NoUpdate</tds:Type></tds:SetDynamicDNS></s:Body>"},
      {DeviceClient::SetHostnameBody("a&b"),
       "<s:Body><tds:SetHostname><tds:Name>a&amp;b</tds:Name></tds:SetHostname></s:Body>"},
      {DeviceClient::SetSystemFactoryDefaultBody(onvif::FACTORYDEFAULTTYPE(0)),
       "<s:Body><tds:SetSystemFactoryDefault><tds:FactoryDefault>Soft</tds:FactoryDefault></"
       "tds:SetSystemFactoryDefault>"
       "</s:Body>"},
      {DeviceClient::SetDNSBody(true, {}, {}),
       "<s:Body><tds:SetDNS><tds:FromDHCP>true</tds:FromDHCP></tds:SetDNS></s:Body>"},
      {DeviceClient::SetNetworkInterfacesBody("eth0", DhcpOnly()),
       "<s:Body><tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken><tds:NetworkInterface><tt:IPv4>"
       "<tt:DHCP>true</tt:DHCP></tt:IPv4><tt:Extension></tt:Extension></tds:NetworkInterface></"
       "tds:SetNetworkInterfaces>"
       "</s:Body>"},
  };
  // Each pair holds the body the builder returned, followed by the text it must equal.
  for (const auto& [body, expected] : cases) EXPECT_EQ(body, expected);
}

}  // namespace
}  // namespace onvif_test
