/*
 * Declares the value types of the GetCapabilities answer as nested optional members: Capabilities
 * holds one optional block per service, DeviceCapabilities nests the network, system, IO and
 * security blocks, and MediaCapabilities nests the streaming and profile blocks. Each type lists
 * its members through ONVIF_SCHEMA_VALUE as (kind, C++ type, name) triples. The kind chooses
 * element or attribute, and can add an XML name that differs from the member name, placement
 * inside an Extension element, or a list form. Three types set a kForm constant that changes how
 * their extension or end tag is written. Two methods turn the version members into VersionTriple
 * values for comparison.
 */
#pragma once
// The capability set of GetCapabilities with its service blocks, the ONVIF version value, and the
// media service's attribute-only streaming capabilities. Plain values (onvif/schema/fields.hpp):
// no shared state, safe to use from any thread.
#include <optional>
#include <string>
#include <vector>

#include "onvif/schema/fields.hpp"
#include "utility/version_triple.hpp"

namespace onvif {

// tt:OnvifVersion.
struct OnvifVersion {
  // Both members are optional ints from tt:Major and tt:Minor. Following ToVersionTriple's rule,
  // Major 2 with Minor 6 gives 2.0.6, and an unset Major with Minor 42 gives 0.4.2.
  ONVIF_SCHEMA_VALUE(OnvifVersion, "tt:", (element, std::optional<int>, Major)(element, std::optional<int>, Minor))
  // (Major, first digit of Minor, second digit of Minor), or (Major, 0, Minor) for a one-digit
  // Minor; unset members count as 0 and further digits are dropped (16.12 gives 16.1.2).
  VersionTriple ToVersionTriple() const;
};

// The service blocks of the capability set: the service address and a few flags and counts.
struct AnalyticsCapabilities {
  // Every service block declares XAddr first as an optional string element. The other members are
  // optional flags or counts that stay unset when the camera leaves them out, so a reader has to
  // tell "absent" apart from false or 0.
  ONVIF_SCHEMA_VALUE(AnalyticsCapabilities, "tt:",
                     (element, std::optional<std::string>, XAddr)(element, std::optional<bool>,
                                                                  RuleSupport)(element, std::optional<bool>,
                                                                               AnalyticsModuleSupport))
};
// Capabilities holds this block only as an extension member. It carries the same XAddr and
// RuleSupport as AnalyticsCapabilities, without the module flag.
struct AnalyticsDeviceCapabilities {
  ONVIF_SCHEMA_VALUE(AnalyticsDeviceCapabilities,
                     "tt:", (element, std::optional<std::string>, XAddr)(element, std::optional<bool>, RuleSupport))
};
// MetadataSearch is the only flag beside the service address.
struct SearchCapabilities {
  ONVIF_SCHEMA_VALUE(SearchCapabilities,
                     "tt:", (element, std::optional<std::string>, XAddr)(element, std::optional<bool>, MetadataSearch))
};
// The replay block carries only the service address.
struct ReplayCapabilities {
  ONVIF_SCHEMA_VALUE(ReplayCapabilities, "tt:", (element, std::optional<std::string>, XAddr))
};
// None of these elements uses Named(), so the element names are the member names exactly.
// MaxStringLength is a count, not a flag.
struct RecordingCapabilities {
  ONVIF_SCHEMA_VALUE(RecordingCapabilities, "tt:",
                     (element, std::optional<std::string>,
                      XAddr)(element, std::optional<bool>,
                             ReceiverSource)(element, std::optional<bool>,
                                             MediaProfileSource)(element, std::optional<bool>, DynamicRecordings)(
                         element, std::optional<bool>, DynamicTracks)(element, std::optional<int>, MaxStringLength))
};
// RTP_Multicast, RTP_TCP and RTP_RTSP_TCP keep their underscores as element names.
// SupportedReceivers and MaximumRTSPURILength are counts held as optional ints.
struct ReceiverCapabilities {
  ONVIF_SCHEMA_VALUE(ReceiverCapabilities, "tt:",
                     (element, std::optional<std::string>, XAddr)(element, std::optional<bool>,
                                                                  RTP_Multicast)(element, std::optional<bool>, RTP_TCP)(
                         element, std::optional<bool>, RTP_RTSP_TCP)(element, std::optional<int>,
                                                                     SupportedReceivers)(element, std::optional<int>,
                                                                                         MaximumRTSPURILength))
};
// The PTZ block carries only the service address.
struct PTZCapabilities {
  ONVIF_SCHEMA_VALUE(PTZCapabilities, "tt:", (element, std::optional<std::string>, XAddr))
};
// The imaging block carries only the service address.
struct ImagingCapabilities {
  ONVIF_SCHEMA_VALUE(ImagingCapabilities, "tt:", (element, std::optional<std::string>, XAddr))
};
// The three WS-prefixed flags sit directly in the block; none of them is in an extension.
struct EventCapabilities {
  ONVIF_SCHEMA_VALUE(EventCapabilities, "tt:",
                     (element, std::optional<std::string>,
                      XAddr)(element, std::optional<bool>, WSSubscriptionPolicySupport)(element, std::optional<bool>,
                                                                                        WSPullPointSupport)(
                         element, std::optional<bool>, WSPausableSubscriptionManagerInterfaceSupport))
};
// FixedLayout is the only flag beside the service address.
struct DisplayCapabilities {
  ONVIF_SCHEMA_VALUE(DisplayCapabilities,
                     "tt:", (element, std::optional<std::string>, XAddr)(element, std::optional<bool>, FixedLayout))
};
// Each count is a separate optional int, so a camera that reports only VideoSources leaves the
// other four counts unset.
struct DeviceIOCapabilities {
  ONVIF_SCHEMA_VALUE(DeviceIOCapabilities, "tt:",
                     (element, std::optional<std::string>, XAddr)(element, std::optional<int>, VideoSources)(
                         element, std::optional<int>, VideoOutputs)(element, std::optional<int>, AudioSources)(
                         element, std::optional<int>, AudioOutputs)(element, std::optional<int>, RelayOutputs))
};

// tt:NetworkCapabilities.
struct NetworkCapabilities {
  // Unlike the service blocks there is no XAddr: this block lives inside DeviceCapabilities, which
  // holds the address. Dot11Configuration alone is read from and written to the Extension child;
  // the other four flags sit directly in the element.
  ONVIF_SCHEMA_VALUE(NetworkCapabilities, "tt:",
                     (element, std::optional<bool>, IPFilter)(element, std::optional<bool>, ZeroConfiguration)(
                         element, std::optional<bool>, IPVersion6)(element, std::optional<bool>,
                                                                   DynDNS)(element.InExtension(), std::optional<bool>,
                                                                           Dot11Configuration))
};

// tt:SystemCapabilities.
struct SystemCapabilities {
  // SupportedVersions is a vector of elements, so an empty vector means the camera listed no
  // version, and GetOnvifVersion then reports 0.0.0. The four Http flags go inside the Extension
  // child.
  ONVIF_SCHEMA_VALUE(SystemCapabilities, "tt:",
                     (element, std::optional<bool>, DiscoveryResolve)(element, std::optional<bool>, DiscoveryBye)(
                         element, std::optional<bool>, RemoteDiscovery)(element, std::optional<bool>, SystemBackup)(
                         element, std::optional<bool>, SystemLogging)(element, std::optional<bool>, FirmwareUpgrade)(
                         element, std::vector<OnvifVersion>,
                         SupportedVersions)(element.InExtension(), std::optional<bool>, HttpFirmwareUpgrade)(
                         element.InExtension(), std::optional<bool>,
                         HttpSystemBackup)(element.InExtension(), std::optional<bool>,
                                           HttpSystemLogging)(element.InExtension(), std::optional<bool>,
                                                              HttpSupportInformation))
};

// tt:SecurityCapabilities: its extension is written only when TLS1.0 is set, and the inner
// extension inside it only when one of its members is set.
struct SecurityCapabilities {
  // By the rule in the type's comment, setting Dot1X, SupportedEAPMethod or RemoteUserHandling
  // while TLS1_0 is unset writes none of them, since their inner extension sits inside the
  // extension that TLS1_0 controls.
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kWhenFirstSet};
  // Named() supplies XML names with dots, which cannot be C++ identifiers: TLS1_1 maps to "TLS1.1"
  // and X_509Token to "X.509Token". InExtension(2) places the last three members one Extension
  // level deeper than TLS1_0. IntList() makes SupportedEAPMethod a list of integers.
  ONVIF_SCHEMA_VALUE(
      SecurityCapabilities, "tt:",
      (element.Named("TLS1.1"), std::optional<bool>, TLS1_1)(element.Named("TLS1.2"), std::optional<bool>, TLS1_2)(
          element, std::optional<bool>, OnboardKeyGeneration)(element, std::optional<bool>, AccessPolicyConfig)(
          element.Named("X.509Token"), std::optional<bool>,
          X_509Token)(element, std::optional<bool>, SAMLToken)(element, std::optional<bool>,
                                                               KerberosToken)(element, std::optional<bool>, RELToken)(
          element.Named("TLS1.0").InExtension(), std::optional<bool>,
          TLS1_0)(element.InExtension(2), std::optional<bool>,
                  Dot1X)(element.InExtension(2).IntList(), std::vector<int>,
                         SupportedEAPMethod)(element.InExtension(2), std::optional<bool>, RemoteUserHandling))
};

// tt:IOCapabilities.
struct IOCapabilities {
  // Both members are counts held as optional ints.
  ONVIF_SCHEMA_VALUE(IOCapabilities,
                     "tt:", (element, std::optional<int>, InputConnectors)(element, std::optional<int>, RelayOutputs))
};

// tt:DeviceCapabilities.
struct DeviceCapabilities {
  // Each nested block is optional, so code reaching into Device->System->SupportedVersions must
  // check Device and System first.
  ONVIF_SCHEMA_VALUE(DeviceCapabilities, "tt:",
                     (element, std::optional<std::string>,
                      XAddr)(element, std::optional<NetworkCapabilities>,
                             Network)(element, std::optional<SystemCapabilities>,
                                      System)(element, std::optional<IOCapabilities>,
                                              IO)(element, std::optional<SecurityCapabilities>, Security))
};

// tt:RealTimeStreamingCapabilities.
struct RealTimeStreamingCapabilities {
  // The element name here is RTPMulticast without an underscore, while the receiver block uses
  // RTP_Multicast. Each member name follows its own schema element.
  ONVIF_SCHEMA_VALUE(RealTimeStreamingCapabilities, "tt:",
                     (element, std::optional<bool>, RTPMulticast)(element, std::optional<bool>,
                                                                  RTP_TCP)(element, std::optional<bool>, RTP_RTSP_TCP))
};

// tt:ProfileCapabilities.
struct ProfileCapabilities {
  // The profile limit is held as an optional int.
  ONVIF_SCHEMA_VALUE(ProfileCapabilities, "tt:", (element, std::optional<int>, MaximumNumberOfProfiles))
};

// tt:MediaCapabilities: its Extension element is always written.
struct MediaCapabilities {
  // As a consequence of kAlways, an empty Extension element is written even when
  // ProfileCapabilities is unset.
  static constexpr schema::Form kForm{.extension = schema::ExtensionRule::kAlways};
  // The type is written as onvif::ProfileCapabilities because the member of the same name hides
  // the plain type name inside this struct.
  ONVIF_SCHEMA_VALUE(MediaCapabilities, "tt:",
                     (element, std::optional<std::string>,
                      XAddr)(element, std::optional<RealTimeStreamingCapabilities>,
                             StreamingCapabilities)(element.InExtension(), std::optional<onvif::ProfileCapabilities>,
                                                    ProfileCapabilities))
};

// tt:Capabilities. Members are declared in the schema's order, which is also the written order
// (the extension blocks Recording, Search and Replay come before Receiver).
struct Capabilities {
  // Changing the order of these triples changes the written element order. All seven members from
  // DeviceIO through AnalyticsDevice go inside the one Extension child.
  ONVIF_SCHEMA_VALUE(Capabilities, "tt:",
                     (element, std::optional<AnalyticsCapabilities>,
                      Analytics)(element, std::optional<DeviceCapabilities>,
                                 Device)(element, std::optional<EventCapabilities>,
                                         Events)(element, std::optional<ImagingCapabilities>,
                                                 Imaging)(element, std::optional<MediaCapabilities>,
                                                          Media)(element, std::optional<PTZCapabilities>, PTZ)(
                         element.InExtension(), std::optional<DeviceIOCapabilities>,
                         DeviceIO)(element.InExtension(), std::optional<DisplayCapabilities>,
                                   Display)(element.InExtension(), std::optional<RecordingCapabilities>, Recording)(
                         element.InExtension(), std::optional<SearchCapabilities>,
                         Search)(element.InExtension(), std::optional<ReplayCapabilities>,
                                 Replay)(element.InExtension(), std::optional<ReceiverCapabilities>,
                                         Receiver)(element.InExtension(), std::optional<AnalyticsDeviceCapabilities>,
                                                   AnalyticsDevice))
  // The greatest supported version of Device/System (0.0.0 when there is none).
  VersionTriple GetOnvifVersion() const;
};

namespace media {

// trt:StreamingCapabilities: flags as attributes, always written with an end tag.
struct StreamingCapabilities {
  // With end_tag set, the element is never self-closing, even when every attribute is unset.
  static constexpr schema::Form kForm{.end_tag = true};
  // This block uses the trt: prefix and attributes, whereas tt:RealTimeStreamingCapabilities uses
  // elements. It adds NonAggregateControl and NoRTSPStreaming to the same three transport flags.
  ONVIF_SCHEMA_VALUE(StreamingCapabilities, "trt:",
                     (attribute, std::optional<bool>, RTPMulticast)(attribute, std::optional<bool>, RTP_TCP)(
                         attribute, std::optional<bool>,
                         RTP_RTSP_TCP)(attribute, std::optional<bool>,
                                       NonAggregateControl)(attribute, std::optional<bool>, NoRTSPStreaming))
};

}  // namespace media
}  // namespace onvif
