// The schema value layer on a large GetCapabilities-like reply (many full capability sets), against
// the floor of pugixml parsing the same bytes: reading values from the parsed document, writing
// them back with ToXml, and the whole road from bytes to values and back.
#include <benchmark/benchmark.h>

#include <string>

#include <pugixml.hpp>

#include "onvif/schema/capability_values.hpp"
#include "onvif/schema/reply_decoding.hpp"
#include "onvif/schema/xml_element_value.hpp"

namespace {

// One capability set with every block, nested extensions and a few hundred bytes of addresses.
const char* kCapabilities =
    "<tds:Capabilities><tt:Analytics><tt:XAddr>http://192.0.2.1/onvif/analytics_service</tt:XAddr><tt:RuleSupport>"
    "true</tt:RuleSupport><tt:AnalyticsModuleSupport>true</tt:AnalyticsModuleSupport></tt:Analytics><tt:Device>"
    "<tt:XAddr>http://192.0.2.1/onvif/device_service</tt:XAddr><tt:Network><tt:IPFilter>true</tt:IPFilter>"
    "<tt:ZeroConfiguration>true</tt:ZeroConfiguration><tt:IPVersion6>true</tt:IPVersion6><tt:DynDNS>true</tt:DynDNS>"
    "<tt:Extension><tt:Dot11Configuration>false</tt:Dot11Configuration></tt:Extension></tt:Network><tt:System>"
    "<tt:DiscoveryResolve>true</tt:DiscoveryResolve><tt:DiscoveryBye>true</tt:DiscoveryBye><tt:RemoteDiscovery>"
    "false</tt:RemoteDiscovery><tt:SystemBackup>false</tt:SystemBackup><tt:SystemLogging>true</tt:SystemLogging>"
    "<tt:FirmwareUpgrade>true</tt:FirmwareUpgrade><tt:SupportedVersions><tt:Major>2</tt:Major><tt:Minor>60"
    "</tt:Minor></tt:SupportedVersions><tt:SupportedVersions><tt:Major>16</tt:Major><tt:Minor>12</tt:Minor>"
    "</tt:SupportedVersions><tt:Extension><tt:HttpFirmwareUpgrade>true</tt:HttpFirmwareUpgrade><tt:HttpSystemBackup>"
    "true</tt:HttpSystemBackup><tt:HttpSystemLogging>true</tt:HttpSystemLogging><tt:HttpSupportInformation>true"
    "</tt:HttpSupportInformation></tt:Extension></tt:System><tt:IO><tt:InputConnectors>2</tt:InputConnectors>"
    "<tt:RelayOutputs>1</tt:RelayOutputs></tt:IO><tt:Security><tt:TLS1.1>true</tt:TLS1.1><tt:TLS1.2>true</tt:TLS1.2>"
    "<tt:OnboardKeyGeneration>false</tt:OnboardKeyGeneration><tt:AccessPolicyConfig>false</tt:AccessPolicyConfig>"
    "<tt:X.509Token>false</tt:X.509Token><tt:SAMLToken>false</tt:SAMLToken><tt:KerberosToken>false</tt:KerberosToken>"
    "<tt:RELToken>false</tt:RELToken><tt:Extension><tt:TLS1.0>false</tt:TLS1.0><tt:Extension><tt:Dot1X>true"
    "</tt:Dot1X><tt:SupportedEAPMethod>13</tt:SupportedEAPMethod><tt:RemoteUserHandling>false"
    "</tt:RemoteUserHandling></tt:Extension></tt:Extension></tt:Security></tt:Device><tt:Events><tt:XAddr>"
    "http://192.0.2.1/onvif/event_service</tt:XAddr><tt:WSSubscriptionPolicySupport>true"
    "</tt:WSSubscriptionPolicySupport><tt:WSPullPointSupport>true</tt:WSPullPointSupport>"
    "<tt:WSPausableSubscriptionManagerInterfaceSupport>false</tt:WSPausableSubscriptionManagerInterfaceSupport>"
    "</tt:Events><tt:Imaging><tt:XAddr>http://192.0.2.1/onvif/imaging_service</tt:XAddr></tt:Imaging><tt:Media>"
    "<tt:XAddr>http://192.0.2.1/onvif/media_service</tt:XAddr><tt:StreamingCapabilities><tt:RTPMulticast>true"
    "</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities>"
    "<tt:Extension><tt:ProfileCapabilities><tt:MaximumNumberOfProfiles>10</tt:MaximumNumberOfProfiles>"
    "</tt:ProfileCapabilities></tt:Extension></tt:Media><tt:PTZ><tt:XAddr>http://192.0.2.1/onvif/ptz_service"
    "</tt:XAddr></tt:PTZ><tt:Extension><tt:DeviceIO><tt:XAddr>http://192.0.2.1/onvif/deviceio_service</tt:XAddr>"
    "<tt:VideoSources>1</tt:VideoSources><tt:VideoOutputs>0</tt:VideoOutputs><tt:AudioSources>1</tt:AudioSources>"
    "<tt:AudioOutputs>1</tt:AudioOutputs><tt:RelayOutputs>1</tt:RelayOutputs></tt:DeviceIO><tt:Recording><tt:XAddr>"
    "http://192.0.2.1/onvif/recording_service</tt:XAddr><tt:ReceiverSource>false</tt:ReceiverSource>"
    "<tt:MediaProfileSource>true</tt:MediaProfileSource><tt:DynamicRecordings>true</tt:DynamicRecordings>"
    "<tt:DynamicTracks>true</tt:DynamicTracks><tt:MaxStringLength>64</tt:MaxStringLength></tt:Recording><tt:Search>"
    "<tt:XAddr>http://192.0.2.1/onvif/search_service</tt:XAddr><tt:MetadataSearch>false</tt:MetadataSearch>"
    "</tt:Search><tt:Replay><tt:XAddr>http://192.0.2.1/onvif/replay_service</tt:XAddr></tt:Replay><tt:Receiver>"
    "<tt:XAddr>http://192.0.2.1/onvif/receiver_service</tt:XAddr><tt:RTP_Multicast>true</tt:RTP_Multicast>"
    "<tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP><tt:SupportedReceivers>10"
    "</tt:SupportedReceivers><tt:MaximumRTSPURILength>256</tt:MaximumRTSPURILength></tt:Receiver></tt:Extension>"
    "</tds:Capabilities>";

// A reply of about 4 MB: the capability set repeated.
const std::string& Reply() {
  // The lambda runs once, on the first call, and the string lives until exit, so every benchmark
  // and every iteration sees the same bytes.
  static const std::string reply = [] {
    // Both prefixes are declared once on the root, so each repeated capability set is the bare
    // element with no namespace declarations of its own.
    std::string text =
        "<tds:GetCapabilitiesResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
        "xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    while (text.size() < (4u << 20)) text += kCapabilities;
    // Whole sets are appended until the text reaches 4u << 20 = 4,194,304 bytes, so the reply ends
    // up slightly larger, by less than one set plus the closing tag. Every child of the root is
    // then one tds:Capabilities element.
    return text + "</tds:GetCapabilitiesResponse>";
  }();
  return reply;
}

// Shared by all four document benchmarks so that each parses exactly the same bytes with the same
// options.
void Parse(pugi::xml_document& document) {
  const std::string& reply = Reply();
  // Aborts instead of carrying on with an empty document, which would time almost nothing and
  // still report the full reply size as processed.
  if (!document.load_buffer(reply.data(), reply.size())) std::abort();
}

// The floor: pugixml's own parse of the bytes.
void BM_PugixmlParse(benchmark::State& state) {
  for (auto _ : state) {
    // A new document in every iteration, so the timing includes both building and freeing the
    // parsed tree.
    pugi::xml_document document;
    Parse(document);
    // Keeps the parse from being dropped as unused work.
    benchmark::DoNotOptimize(document.first_child());
  }
  // Every benchmark here reports the full reply size per iteration, even those that do not parse,
  // so their throughputs are stated over the same 4 MB and can be compared directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

// Values read from the parsed document.
void BM_ValuesFromDocument(benchmark::State& state) {
  // Parsed once, outside the timed loop, so only the construction of the values is measured.
  pugi::xml_document document;
  Parse(document);
  for (auto _ : state) {
    std::size_t sets = 0;
    // Each child of the root element is one capability set, so this loop builds one Capabilities
    // value per repetition of the set.
    for (pugi::xml_node node : document.document_element().children()) {
      const onvif::Capabilities capabilities(node);
      // Summing something read from each value gives DoNotOptimize a result that depends on every
      // construction, so none of them can be removed.
      sets += capabilities.Device.has_value();
    }
    benchmark::DoNotOptimize(sets);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}
BENCHMARK(BM_ValuesFromDocument)->Unit(benchmark::kMillisecond);

// Values written back as XML.
void BM_ValuesToXml(benchmark::State& state) {
  pugi::xml_document document;
  Parse(document);
  // All values are built before the timed loop, so the loop measures only their writing.
  std::vector<onvif::Capabilities> values;
  for (pugi::xml_node node : document.document_element().children()) values.emplace_back(node);
  for (auto _ : state) {
    // A fresh, empty string each iteration means its growth and reallocations are part of the
    // measured cost, as they would be in real use.
    std::string out;
    // Each set is written under the same "tds:" prefix and "Capabilities" name that the reply
    // uses, and all sets are appended to one string.
    for (const onvif::Capabilities& value : values) value.AppendXml(out, {"tds:", "Capabilities"});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}
BENCHMARK(BM_ValuesToXml)->Unit(benchmark::kMillisecond);

// The whole road: bytes parsed by pugixml, read into values, written back.
void BM_ParseValuesAndWrite(benchmark::State& state) {
  for (auto _ : state) {
    // Parse, read and write all happen inside the loop; the difference from BM_PugixmlParse is the
    // cost of the value layer in both directions.
    pugi::xml_document document;
    Parse(document);
    std::string out;
    for (pugi::xml_node node : document.document_element().children()) {
      // A temporary value per node, destroyed right after it has been written, so no more than one
      // set's values exist at a time.
      onvif::Capabilities(node).AppendXml(out, {"tds:", "Capabilities"});
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Reply().size()));
}
BENCHMARK(BM_ParseValuesAndWrite)->Unit(benchmark::kMillisecond);

// A notification message of many empty elements under one declaration of a 50,000-character
// namespace name, read as an XML element value and written back: what the value holds (counter
// decoded_bytes, the reply's texts aside) follows the element count, not count times the name.
void BM_ElementsUnderLongNamespace(benchmark::State& state) {
  // The 50,000-character name is declared once on the root. Every p: element below refers to that
  // single declaration.
  std::string text = "<wsnt:NotificationMessage xmlns:p=\"urn:" + std::string(50000, 'n') + "\"><p:m>";
  // range(0) sets the element count: with Arg(5000), this adds 5000 × 6 = 30,000 bytes of elements
  // next to the roughly 50,000-byte declaration.
  for (std::int64_t i = 0; i < state.range(0); ++i) text += "<p:a/>";
  text += "</p:m></wsnt:NotificationMessage>";
  pugi::xml_document document;
  // Built and parsed outside the loop, so only the reading and writing of the value are timed.
  if (!document.load_buffer(text.data(), text.size())) std::abort();
  std::size_t decoded = 0;
  for (auto _ : state) {
    // Created inside the loop and before the value, so each iteration counts from a fresh
    // ReplyDecoding that stays alive while the value is built and written.
    const onvif::ReplyDecoding decoding(static_cast<std::size_t>(-1));
    // The first child of the root is p:m, the element that holds all the p:a children.
    const onvif::XmlElementValue value(document.document_element().first_child());
    benchmark::DoNotOptimize(value.ToXml().size());
    // Overwritten every iteration, so the reported count is the one from the last iteration alone.
    decoded = decoding.Charged();
  }
  state.counters["reply_bytes"] = static_cast<double>(text.size());
  state.counters["decoded_bytes"] = static_cast<double>(decoded);
}
// The two counts allow a comparison: going from 5000 to 10000 elements should double
// decoded_bytes. If the name were counted for each element, the second run would add about 5000 ×
// 50,000 = 250 million more.
BENCHMARK(BM_ElementsUnderLongNamespace)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
