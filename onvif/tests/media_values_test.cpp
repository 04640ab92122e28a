// The media schema values: each family read from schema-valid replies and written back, and the
// departures of single types from the common rules (extension members, fixed writing orders,
// enumeration texts, lists compared as multisets, absent against empty members).
#include <functional>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onvif/schema/media_values.hpp"
#include "testing/fake_camera.hpp"
#include "testing/onvif_media_replies.hpp"

namespace onvif {
namespace {

using ::testing::HasSubstr;

// The document element of `xml` (which stays parsed in `document`).
pugi::xml_node Root(pugi::xml_document& document, const std::string& xml) {
  // A parse failure is reported with the offending XML. The returned node is then empty, and the
  // value built from it is default-like.
  EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
  return document.document_element();
}

// Parses `xml` and builds T from its root element while the document still exists.
template <class T>
T Parse(const std::string& xml) {
  pugi::xml_document document;
  return T(Root(document, xml));
}

// The first element named `local` anywhere below the reply body.
pugi::xml_node Find(pugi::xml_document& document, const std::string& reply, const char* local) {
  // Wraps the reply in a SOAP envelope, then returns the first node in document order whose name,
  // with any prefix stripped, is `local`.
  EXPECT_TRUE(document.load_string(testing_support::FakeCamera::Envelope(reply).c_str()));
  return document.find_node([local](const pugi::xml_node& node) { return StripNamespacePrefix(node.name()) == local; });
}

template <class T>
T FromReply(const std::string& reply, const char* local) {
  pugi::xml_document document;
  const pugi::xml_node node = Find(document, reply, local);
  EXPECT_TRUE(node) << local;
  return T(node);
}

template <class T>
void ExpectRoundTrip(const T& value, const std::string& name) {
  const std::string xml = value.ToXml(name);
  EXPECT_EQ(Parse<T>(xml), value) << xml;
}

// Reads the first profile from a full GetProfiles reply, checks one member from each configuration
// kind, then checks the written form and its round trip.
TEST(MediaValues, ProfileWithEveryConfigurationKindReadsAndRoundTrips) {
  const Profile profile = FromReply<Profile>(testing_support::GetProfilesReply(1), "Profiles");
  EXPECT_EQ(profile.token, "Profile_1");
  EXPECT_EQ(profile.fixed, true);
  EXPECT_EQ(profile.Name, "main");
  ASSERT_TRUE(profile.VideoSourceConfiguration && profile.VideoSourceConfiguration->Bounds);
  EXPECT_EQ(profile.VideoSourceConfiguration->Bounds->width, 1920);
  ASSERT_TRUE(profile.VideoSourceConfiguration->Rotate);
  EXPECT_EQ(profile.VideoSourceConfiguration->Rotate->Mode, ROTATEMODE::ON);
  EXPECT_EQ(profile.VideoSourceConfiguration->Rotate->Degree, 90);
  ASSERT_TRUE(profile.AudioSourceConfiguration);
  EXPECT_EQ(profile.AudioSourceConfiguration->SourceToken, "AS_1");
  ASSERT_TRUE(profile.VideoEncoderConfiguration);
  const VideoEncoderConfiguration& encoder = *profile.VideoEncoderConfiguration;
  // `&` arrives unescaped in the value and is written back as `&amp;`.
  EXPECT_EQ(encoder.Name, "VideoEncoder&1");
  EXPECT_EQ(encoder.Encoding, VIDEOENCODING::H264);
  // The float 4.5 is written with six decimals, as `4.500000`.
  EXPECT_EQ(encoder.Quality, 4.5f);
  ASSERT_TRUE(encoder.H264 && encoder.RateControl && encoder.Resolution && encoder.Multicast);
  EXPECT_EQ(encoder.H264->H264Profile, H264PROFILE::Main);
  EXPECT_EQ(encoder.RateControl->BitrateLimit, 4096);
  EXPECT_EQ(encoder.Resolution->Height, 1080);
  EXPECT_EQ(encoder.Multicast->Port, 5000);
  // The encoder's SessionTimeout is parsed to a Duration, unlike the PTZ DefaultPTZTimeout just
  // below, which stays text.
  EXPECT_EQ(encoder.SessionTimeout, GetDuration("PT60S"));
  ASSERT_TRUE(profile.AudioEncoderConfiguration);
  EXPECT_EQ(profile.AudioEncoderConfiguration->Encoding, AUDIOENCODING::G711);
  ASSERT_TRUE(profile.VideoAnalyticsConfiguration && profile.VideoAnalyticsConfiguration->AnalyticsEngineConfiguration);
  EXPECT_EQ(profile.VideoAnalyticsConfiguration->AnalyticsEngineConfiguration->AnalyticsModule.size(), 1u);
  ASSERT_TRUE(profile.PTZConfiguration);
  EXPECT_EQ(profile.PTZConfiguration->NodeToken, "Node_1");
  EXPECT_EQ(profile.PTZConfiguration->DefaultPTZTimeout, "PT5S");
  EXPECT_TRUE(profile.PTZConfiguration->DefaultPTZSpeed && profile.PTZConfiguration->PanTiltLimits &&
              profile.PTZConfiguration->ZoomLimits);
  ASSERT_TRUE(profile.MetadataConfiguration);
  EXPECT_EQ(profile.MetadataConfiguration->CompressionType, METADATACOMPRESSIONTYPE::GZIP);
  EXPECT_EQ(profile.MetadataConfiguration->Analytics, true);
  EXPECT_TRUE(profile.MetadataConfiguration->Events);
  ASSERT_TRUE(profile.AudioOutputConfiguration && profile.AudioDecoderConfiguration);
  // A negative output level reads as is.
  EXPECT_EQ(profile.AudioOutputConfiguration->OutputLevel, -10);
  EXPECT_EQ(profile.AudioDecoderConfiguration->token, "ADC_1");

  const std::string xml = profile.ToXml("tt:Profile");
  EXPECT_THAT(xml, HasSubstr("<tt:Profile token=\"Profile_1\" fixed=\"true\"><tt:Name>main</tt:Name>"));
  EXPECT_THAT(xml, HasSubstr("<tt:Name>VideoEncoder&amp;1</tt:Name>"));
  EXPECT_THAT(xml, HasSubstr("<tt:Quality>4.500000</tt:Quality>"));
  // The audio output configuration is written inside the profile's tt:Extension wrapper.
  EXPECT_THAT(xml, HasSubstr("<tt:Extension><tt:AudioOutputConfiguration token=\"AOC_1\">"));
  EXPECT_EQ(Parse<Profile>(xml), profile);
}

// Every reply family: the payload read from a schema-valid reply survives its own writer.
TEST(MediaValues, EveryReplyFamilyRoundTrips) {
  using testing_support::FakeCamera;
  // Each case pairs a label with a check, so a failing family is named in the trace.
  struct Case {
    const char* name;
    std::function<void()> check;
  };
  // Each family is read from its schema-valid reply by local element name, then round-tripped
  // under a short element name.
  const Case cases[] = {
      {"AudioSources",
       [] { ExpectRoundTrip(FromReply<AudioSource>(testing_support::AudioSourcesReply(), "AudioSources"), "tt:S"); }},
      {"VideoSources",
       [] { ExpectRoundTrip(FromReply<VideoSource>(testing_support::VideoSourcesReply(), "VideoSources"), "tt:S"); }},
      {"VideoSourceConfiguration",
       [] {
         ExpectRoundTrip(
             FromReply<VideoSourceConfiguration>(testing_support::VideoSourceConfigurationReply(), "Configuration"),
             "tt:C");
       }},
      {"VideoSourceConfigurationOptions",
       [] {
         ExpectRoundTrip(FromReply<VideoSourceConfigurationOptions>(
                             testing_support::VideoSourceConfigurationOptionsReply(), "Options"),
                         "tt:O");
       }},
      {"VideoEncoderConfigurationOptions",
       [] {
         ExpectRoundTrip(FromReply<VideoEncoderConfigurationOptions>(
                             testing_support::VideoEncoderConfigurationOptionsReply(), "Options"),
                         "tt:O");
       }},
      {"AudioEncoderConfigurationOptions",
       [] {
         ExpectRoundTrip(FromReply<AudioEncoderConfigurationOptions>(
                             testing_support::AudioEncoderConfigurationOptionsReply(), "Options"),
                         "tt:O");
       }},
      {"AudioDecoderConfigurationOptions",
       [] {
         ExpectRoundTrip(FromReply<AudioDecoderConfigurationOptions>(
                             testing_support::AudioDecoderConfigurationOptionsReply(), "Options"),
                         "tt:O");
       }},
      {"AudioOutputConfigurationOptions",
       [] {
         ExpectRoundTrip(FromReply<AudioOutputConfigurationOptions>(
                             testing_support::AudioOutputConfigurationOptionsReply(), "Options"),
                         "tt:O");
       }},
      {"MetadataConfigurationOptions",
       [] {
         ExpectRoundTrip(
             FromReply<MetadataConfigurationOptions>(testing_support::MetadataConfigurationOptionsReply(), "Options"),
             "tt:O");
       }},
      {"MediaUri", [] { ExpectRoundTrip(FromReply<MediaUri>(testing_support::StreamUriReply(), "MediaUri"), "tt:U"); }},
      {"VideoSourceMode",
       [] {
         ExpectRoundTrip(
             FromReply<media::VideoSourceMode>(testing_support::VideoSourceModesReply(), "VideoSourceModes"), "trt:M");
       }},
      {"Capabilities",
       [] {
         ExpectRoundTrip(FromReply<media::Capabilities>(testing_support::ServiceCapabilitiesReply(), "Capabilities"),
                         "trt:C");
       }},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the check with the family's name.
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// Reads per-codec encoder options and their extension counterparts, then checks what parsing
// ignores and what writing always emits.
TEST(MediaValues, EncoderOptionsPerCodec) {
  const auto options =
      FromReply<VideoEncoderConfigurationOptions>(testing_support::VideoEncoderConfigurationOptionsReply(), "Options");
  // The reply fills all three codec blocks.
  ASSERT_TRUE(options.QualityRange && options.JPEG && options.MPEG4 && options.H264);
  EXPECT_EQ(options.QualityRange->Max, 10);
  EXPECT_EQ(options.JPEG->ResolutionsAvailable.size(), 2u);
  // Profiles are kept in reply order.
  EXPECT_EQ(options.MPEG4->Mpeg4ProfilesSupported, (std::vector<MPEG4PROFILE>{MPEG4PROFILE::SP, MPEG4PROFILE::ASP}));
  EXPECT_EQ(options.H264->H264ProfilesSupported.size(), 3u);
  // The extension variants are separate members from the base codec options.
  ASSERT_TRUE(options.ExtensionJPEG && options.ExtensionMPEG4 && options.ExtensionH264);
  ASSERT_TRUE(options.ExtensionJPEG->BitrateRange && options.ExtensionH264->BitrateRange);
  EXPECT_EQ(options.ExtensionH264->BitrateRange->Max, 16384);
  EXPECT_EQ(options.ExtensionMPEG4->BitrateRange->Max, 4096);

  // An empty value still writes the extension wrapper; a BitrateRange outside the extension is not
  // one of JpegOptions' members.
  EXPECT_EQ(VideoEncoderConfigurationOptions().ToXml("tt:Options"),
            "<tt:Options><tt:Extension></tt:Extension></tt:Options>");
  // An empty element parses equal to the default value.
  EXPECT_EQ(Parse<VideoEncoderConfigurationOptions>("<Options/>"), VideoEncoderConfigurationOptions());
  // A BitrateRange directly under JPEG is ignored, so the value stays default.
  const auto jpeg = Parse<JpegOptions>("<JPEG><BitrateRange><Min>1</Min></BitrateRange></JPEG>");
  EXPECT_EQ(jpeg, JpegOptions());
  // `main` is read as Main, while `Fancy` and the empty entry are dropped. Of two FrameRateRange
  // elements the second wins whole: Min 2 with no Max, not merged with the first's Max 5.
  const auto h264 = Parse<H264Options>(
      "<H264><H264ProfilesSupported>main</H264ProfilesSupported><H264ProfilesSupported>Fancy</H264ProfilesSupported>"
      "<H264ProfilesSupported/><FrameRateRange><Min>1</Min><Max>5</Max></FrameRateRange>"
      "<FrameRateRange><Min>2</Min></FrameRateRange></H264>");
  EXPECT_EQ(h264.H264ProfilesSupported, std::vector<H264PROFILE>{H264PROFILE::Main});
  ASSERT_TRUE(h264.FrameRateRange);
  EXPECT_EQ(h264.FrameRateRange->Min, 2);
  EXPECT_FALSE(h264.FrameRateRange->Max);
  // An empty H264Options writes no wrapper, unlike the options value as a whole.
  EXPECT_EQ(H264Options().ToXml("tt:H264"), "<tt:H264></tt:H264>");
  // An H264 under Extension fills ExtensionH264 only, leaving H264 absent.
  const auto in_extension = Parse<VideoEncoderConfigurationOptions>(
      "<Options><tt:Extension><tt:H264><tt:BitrateRange><tt:Min>1</tt:Min></tt:BitrateRange></tt:H264>"
      "</tt:Extension></Options>");
  EXPECT_FALSE(in_extension.H264);
  ASSERT_TRUE(in_extension.ExtensionH264 && in_extension.ExtensionH264->BitrateRange);
}

TEST(MediaValues, VideoSourceConfigurationForms) {
  // Rotate is read from Extension and written under tt:Extension. Children always take the tt:
  // prefix, whatever prefix the root has.
  const auto rotated = Parse<VideoSourceConfiguration>(
      "<Configuration><Extension><Rotate><Mode>ON</Mode><Degree>90</Degree></Rotate></Extension></Configuration>");
  EXPECT_EQ(rotated.ToXml("media:Configuration"),
            "<media:Configuration><tt:Extension><tt:Rotate><tt:Mode>ON</tt:Mode><tt:Degree>90</tt:Degree></tt:Rotate>"
            "</tt:Extension></media:Configuration>");
  // The token is written as an attribute, and the name is escaped on write.
  VideoSourceConfiguration named;
  named.token = "V1";
  named.Name = "A&B";
  named.UseCount = 2;
  EXPECT_EQ(named.ToXml("tt:C"), "<tt:C token=\"V1\"><tt:Name>A&amp;B</tt:Name><tt:UseCount>2</tt:UseCount></tt:C>");
  // `abc` in UseCount reads as a present 0. Of two Name elements the last wins. An empty Extension
  // yields no Rotate and is not written back.
  const auto counts = Parse<VideoSourceConfiguration>(
      "<C><UseCount>abc</UseCount><Name>first</Name><Name>second</Name><Extension/></C>");
  EXPECT_EQ(counts.UseCount, 0);
  EXPECT_EQ(counts.Name, "second");
  EXPECT_FALSE(counts.Rotate);
  EXPECT_EQ(counts.ToXml("tt:C").find("Extension"), std::string::npos);
  // Unequal because UseCount is a present 0 on one side and absent on the other.
  EXPECT_NE(counts, Parse<VideoSourceConfiguration>("<C><Name>second</Name></C>"));

  // An empty options value still writes its Extension wrapper.
  EXPECT_EQ(VideoSourceConfigurationOptions().ToXml("tt:Options"),
            "<tt:Options><tt:Extension></tt:Extension></tt:Options>");
  // Token lists compare as multisets: a,b,a equals a,a,b but not a,b,b.
  const auto aba = Parse<VideoSourceConfigurationOptions>(
      "<O><VideoSourceTokensAvailable>a</VideoSourceTokensAvailable><VideoSourceTokensAvailable>b"
      "</VideoSourceTokensAvailable><VideoSourceTokensAvailable>a</VideoSourceTokensAvailable></O>");
  VideoSourceConfigurationOptions aab;
  aab.VideoSourceTokensAvailable = {"a", "a", "b"};
  VideoSourceConfigurationOptions abb;
  abb.VideoSourceTokensAvailable = {"a", "b", "b"};
  EXPECT_EQ(aba, aab);
  EXPECT_NE(aba, abb);
}

// Imaging and Extension/Imaging are read into separate members, and both are kept.
TEST(MediaValues, VideoSourceKeepsBothImagingSettings) {
  const auto source = Parse<VideoSource>(
      "<S token=\"VS\"><Framerate>25</Framerate><Imaging><Brightness>1</Brightness></Imaging>"
      "<Extension><Imaging><Brightness>2</Brightness></Imaging></Extension></S>");
  EXPECT_EQ(source.token, "VS");
  EXPECT_TRUE(source.Imaging && source.ExtensionImaging);
  // Framerate is written as a float with six decimals.
  EXPECT_THAT(source.ToXml("tt:S"), HasSubstr("<tt:Framerate>25.000000</tt:Framerate>"));
  // A bare element with only a token equals a default value carrying that token.
  const auto bare = Parse<VideoSource>("<S token=\"VS\"/>");
  VideoSource expected;
  expected.token = "VS";
  EXPECT_EQ(bare, expected);
}

// An Encodings text splits on commas, semicolons and whitespace. Repeated elements accumulate,
// unknown tokens are dropped, matching is case-sensitive, and HEVC maps to H265. A text of
// separators only yields nothing.
TEST(MediaValues, VideoSourceModeEncodingLists) {
  struct Case {
    const char* xml;
    std::vector<VIDEOENCODING> encodings;
  };
  const Case cases[] = {
      {"<M><Encodings>H264,JPEG;MPEG4</Encodings></M>",
       {VIDEOENCODING::H264, VIDEOENCODING::JPEG, VIDEOENCODING::MPEG4}},
      {"<M><Encodings> H264  H265 </Encodings></M>", {VIDEOENCODING::H264, VIDEOENCODING::H265}},
      {"<M><Encodings> ,;:\r\n</Encodings></M>", {}},
      {"<M><Encodings>JPEG XYZ</Encodings></M>", {VIDEOENCODING::JPEG}},
      {"<M><Encodings>jpeg h264</Encodings></M>", {}},
      {"<M><Encodings>HEVC</Encodings></M>", {VIDEOENCODING::H265}},
      {"<M><Encodings>JPEG</Encodings><Encodings>H264</Encodings></M>", {VIDEOENCODING::JPEG, VIDEOENCODING::H264}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse<media::VideoSourceMode>(c.xml).Encodings, c.encodings) << c.xml;
  }
  // Writing joins the encodings with single spaces.
  EXPECT_EQ(Parse<media::VideoSourceMode>("<M><Encodings>H264,JPEG;MPEG4</Encodings></M>").ToXml("trt:M"),
            "<trt:M><trt:Encodings>H264 JPEG MPEG4</trt:Encodings></trt:M>");
  EXPECT_EQ(Parse<media::VideoSourceMode>("<M><Encodings>HEVC</Encodings></M>").ToXml("trt:M"),
            "<trt:M><trt:Encodings>H265</trt:Encodings></trt:M>");
  // Even an empty mode writes its Encodings element.
  EXPECT_EQ(media::VideoSourceMode().ToXml("trt:M"), "<trt:M><trt:Encodings></trt:Encodings></trt:M>");
  // `yes` reads as true and `0` as false. An empty Reboot element reads as false.
  EXPECT_EQ(Parse<media::VideoSourceMode>("<M Enabled=\"yes\"/>").Enabled, true);
  EXPECT_EQ(Parse<media::VideoSourceMode>("<M Enabled=\"0\"/>").Enabled, false);
  EXPECT_EQ(Parse<media::VideoSourceMode>("<M><Reboot/></M>").Reboot, false);
  // Encodings compare as a multiset: order is ignored, but how often each encoding occurs counts.
  media::VideoSourceMode first;
  first.Encodings = {VIDEOENCODING::H264, VIDEOENCODING::JPEG, VIDEOENCODING::JPEG};
  media::VideoSourceMode second = first;
  second.Encodings = {VIDEOENCODING::JPEG, VIDEOENCODING::H264, VIDEOENCODING::JPEG};
  EXPECT_EQ(first, second);
  second.Encodings = {VIDEOENCODING::H264, VIDEOENCODING::H264, VIDEOENCODING::JPEG};
  EXPECT_NE(first, second);
  media::VideoSourceMode attributes;
  attributes.token = "m";
  attributes.Enabled = true;
  attributes.MaxFramerate = 30;
  EXPECT_THAT(
      attributes.ToXml("trt:M"),
      ::testing::StartsWith("<trt:M token=\"m\" Enabled=\"true\"><trt:MaxFramerate>30.000000</trt:MaxFramerate>"));
  // An encoding value the writer has no text for makes ToXml throw.
  media::VideoSourceMode invalid;
  invalid.Encodings = {static_cast<VIDEOENCODING>(9)};
  EXPECT_THROW(invalid.ToXml("trt:M"), std::runtime_error);
}

// A single Encoding must match a known text exactly. Lowercase or padded text leaves it absent,
// and so does a second Encoding element, unlike Name in a video source configuration, where the
// last wins.
TEST(MediaValues, VideoEncoderConfigurationEnumerationsAndDurations) {
  struct Case {
    const char* xml;
    std::optional<VIDEOENCODING> encoding;
  };
  const Case cases[] = {
      {"<C><Encoding>HEVC</Encoding></C>", VIDEOENCODING::H265},
      {"<C><Encoding>h264</Encoding></C>", std::nullopt},
      {"<C><Encoding> H264</Encoding></C>", std::nullopt},
      {"<C><Encoding>JPEG</Encoding><Encoding>MJPEG</Encoding></C>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse<VideoEncoderConfiguration>(c.xml).Encoding, c.encoding) << c.xml;
  EXPECT_EQ(Parse<VideoEncoderConfiguration>("<C><Encoding>HEVC</Encoding></C>").ToXml("tt:C"),
            "<tt:C><tt:Encoding>H265</tt:Encoding></tt:C>");
  // An absent encoding writes nothing.
  EXPECT_EQ(Parse<VideoEncoderConfiguration>("<C><Encoding>h264</Encoding></C>").ToXml("tt:C"), "<tt:C></tt:C>");
  // PT0S is a present zero duration and is written back. Plain `60` is not a duration, so it
  // leaves SessionTimeout absent.
  const auto zero = Parse<VideoEncoderConfiguration>("<C><SessionTimeout>PT0S</SessionTimeout></C>");
  ASSERT_TRUE(zero.SessionTimeout);
  EXPECT_EQ(zero.ToXml("tt:C"), "<tt:C><tt:SessionTimeout>PT0S</tt:SessionTimeout></tt:C>");
  EXPECT_FALSE(Parse<VideoEncoderConfiguration>("<C><SessionTimeout>60</SessionTimeout></C>").SessionTimeout);
  // An empty Resolution stays present and is written as an empty element.
  EXPECT_EQ(Parse<VideoEncoderConfiguration>("<C><Resolution/></C>").ToXml("media:Configuration"),
            "<media:Configuration><tt:Resolution></tt:Resolution></media:Configuration>");
  // An integral Quality is still written as `5.000000`.
  VideoEncoderConfiguration quality;
  quality.Quality = 5;
  EXPECT_EQ(quality.ToXml("tt:C"), "<tt:C><tt:Quality>5.000000</tt:Quality></tt:C>");
  // An empty Name element is present, so it differs from the default.
  EXPECT_NE(Parse<VideoEncoderConfiguration>("<C><Name/></C>"), VideoEncoderConfiguration());
  // Input element order does not affect the parsed value.
  EXPECT_EQ(Parse<VideoEncoderConfiguration>("<C><Quality>1</Quality><Name>n</Name></C>"),
            Parse<VideoEncoderConfiguration>("<C><Name>n</Name><Quality>1</Quality></C>"));
  VideoEncoderConfiguration invalid;
  invalid.Encoding = static_cast<VIDEOENCODING>(7);
  // The test checks the exception text, and fails if ToXml returns normally.
  try {
    invalid.ToXml("media:Configuration");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid VIDEOENCODING");
  }
}

// Audio encodings read case-insensitively, so `g726` is written back as G726, while two Encoding
// elements leave it absent. Members are written in a fixed order (Name, Bitrate, SessionTimeout)
// whatever the input order.
TEST(MediaValues, AudioConfigurations) {
  EXPECT_EQ(Parse<AudioEncoderConfiguration>("<C><Encoding>g726</Encoding></C>").ToXml("tt:C"),
            "<tt:C><tt:Encoding>G726</tt:Encoding></tt:C>");
  EXPECT_FALSE(Parse<AudioEncoderConfiguration>("<C><Encoding>G711</Encoding><Encoding>MP3</Encoding></C>").Encoding);
  EXPECT_EQ(Parse<AudioEncoderConfiguration>(
                "<C><SessionTimeout>PT1S</SessionTimeout><Bitrate>64</Bitrate><Name>n</Name></C>")
                .ToXml("tt:C"),
            "<tt:C><tt:Name>n</tt:Name><tt:Bitrate>64</tt:Bitrate><tt:SessionTimeout>PT1S</tt:SessionTimeout></tt:C>");
  // An empty Multicast stays present: it is written back and makes the value differ from the
  // default.
  const auto multicast = Parse<AudioEncoderConfiguration>("<C><Multicast/></C>");
  EXPECT_EQ(multicast.ToXml("tt:C"), "<tt:C><tt:Multicast></tt:Multicast></tt:C>");
  EXPECT_NE(multicast, AudioEncoderConfiguration());
  EXPECT_EQ(AudioEncoderConfiguration().ToXml("media:Configuration"), "<media:Configuration></media:Configuration>");
  // The prefixed `tt:token` attribute is read, and written back unprefixed.
  EXPECT_EQ(Parse<AudioSource>("<trt:AudioSources tt:token=\"a\"><trt:Channels>2</trt:Channels></trt:AudioSources>")
                .ToXml("tt:AudioSource"),
            "<tt:AudioSource token=\"a\"><tt:Channels>2</tt:Channels></tt:AudioSource>");
  // A lowercase `sourcetoken` element is not read, while an empty Name is kept.
  EXPECT_EQ(Parse<AudioSourceConfiguration>("<C><sourcetoken>x</sourcetoken><Name/></C>").ToXml("tt:C"),
            "<tt:C><tt:Name></tt:Name></tt:C>");
  AudioOutputConfiguration output;
  output.token = "o";
  EXPECT_EQ(output.ToXml("media:Configuration"), "<media:Configuration token=\"o\"></media:Configuration>");
  // The output is written with SendPrimacy before OutputLevel whatever the input order, with `&`
  // re-escaped.
  EXPECT_EQ(Parse<AudioOutputConfiguration>("<C><OutputLevel>-10</OutputLevel><SendPrimacy>a&amp;b</SendPrimacy></C>")
                .ToXml("tt:C"),
            "<tt:C><tt:SendPrimacy>a&amp;b</tt:SendPrimacy><tt:OutputLevel>-10</tt:OutputLevel></tt:C>");
  EXPECT_EQ(AudioDecoderConfiguration().ToXml("tt:AudioDecoderConfiguration"),
            "<tt:AudioDecoderConfiguration></tt:AudioDecoderConfiguration>");
  // Nested decoder options survive a round trip unchanged.
  EXPECT_EQ(Parse<AudioDecoderConfigurationOptions>(
                "<O><G711DecOptions><Bitrate><Items>64</Items></Bitrate></G711DecOptions></O>")
                .ToXml("tt:O"),
            "<tt:O><tt:G711DecOptions><tt:Bitrate><tt:Items>64</tt:Items></tt:Bitrate></tt:G711DecOptions></tt:O>");
}

TEST(MediaValues, MetadataConfigurationAndOptions) {
  // `gzip` reads case-insensitively and is written as GZIP, after the token attribute. ZIP is not
  // a compression type, so it stays absent.
  const auto gzip = Parse<MetadataConfiguration>("<C CompressionType=\"gzip\" token=\"m\"/>");
  EXPECT_EQ(gzip.ToXml("tt:C"), "<tt:C token=\"m\" CompressionType=\"GZIP\"></tt:C>");
  EXPECT_FALSE(Parse<MetadataConfiguration>("<C CompressionType=\"ZIP\"/>").CompressionType);
  // `yes` and `1` both read as true.
  for (const char* text : {"yes", "1"}) {
    EXPECT_EQ(Parse<MetadataConfiguration>(std::string("<C><Analytics>") + text + "</Analytics></C>").Analytics, true);
  }
  // An empty Analytics element reads as false and is written explicitly.
  EXPECT_EQ(Parse<MetadataConfiguration>("<C><Analytics/></C>").ToXml("tt:C"),
            "<tt:C><tt:Analytics>false</tt:Analytics></tt:C>");
  // Two SessionTimeout elements, one of them not a duration, leave the member absent.
  EXPECT_FALSE(
      Parse<MetadataConfiguration>("<C><SessionTimeout>PT60S</SessionTimeout><SessionTimeout>60</SessionTimeout></C>")
          .SessionTimeout);
  // Empty Events and PTZStatus stay present and are written PTZStatus first.
  const auto events = Parse<MetadataConfiguration>("<C><Events/><PTZStatus/></C>");
  EXPECT_EQ(events.ToXml("tt:C"), "<tt:C><tt:PTZStatus></tt:PTZStatus><tt:Events></tt:Events></tt:C>");
  EXPECT_NE(events, MetadataConfiguration());

  // Only CompressionType elements inside Extension are counted, across both Extension elements in
  // order. Lowercase `exi` is read, ZIP is dropped, and the top-level None is not read.
  const auto options = Parse<MetadataConfigurationOptions>(
      "<O><CompressionType>None</CompressionType><Extension><CompressionType>GZIP</CompressionType>"
      "<CompressionType>exi</CompressionType><CompressionType>ZIP</CompressionType></Extension>"
      "<Extension><CompressionType>None</CompressionType></Extension></O>");
  EXPECT_EQ(options.CompressionType,
            (std::vector<METADATACOMPRESSIONTYPE>{METADATACOMPRESSIONTYPE::GZIP, METADATACOMPRESSIONTYPE::EXI,
                                                  METADATACOMPRESSIONTYPE::None}));
  // An empty options value still writes its Extension wrapper.
  EXPECT_EQ(MetadataConfigurationOptions().ToXml("tt:O"), "<tt:O><tt:Extension></tt:Extension></tt:O>");
  MetadataConfigurationOptions single;
  single.CompressionType = {METADATACOMPRESSIONTYPE::None};
  MetadataConfigurationOptions twice;
  twice.CompressionType = {METADATACOMPRESSIONTYPE::None, METADATACOMPRESSIONTYPE::None};
  // Repeated entries count, so one None differs from two.
  EXPECT_NE(single, twice);
  // An empty PTZStatusFilterOptions stays present.
  EXPECT_NE(Parse<MetadataConfigurationOptions>("<O><PTZStatusFilterOptions/></O>"), MetadataConfigurationOptions());
}

TEST(MediaValues, PtzConfigurationAndProfileForms) {
  // Written in a fixed order, whatever the input order. DefaultPTZTimeout is kept as text even
  // when it is not a duration. Of the two position-space elements only the one written back is
  // read, and an empty ZoomLimits stays present.
  const auto ptz = Parse<PTZConfiguration>(
      "<P><ZoomLimits/><NodeToken>n</NodeToken><Name>p</Name><DefaultPTZTimeout>soon</DefaultPTZTimeout>"
      "<DefaultAbsolutePanTiltPositionSpace>x</DefaultAbsolutePanTiltPositionSpace>"
      "<DefaultAbsolutePantTiltPositionSpace>a&amp;b</DefaultAbsolutePantTiltPositionSpace></P>");
  EXPECT_EQ(ptz.ToXml("tt:PTZConfiguration"),
            "<tt:PTZConfiguration><tt:Name>p</tt:Name><tt:NodeToken>n</tt:NodeToken>"
            "<tt:DefaultAbsolutePantTiltPositionSpace>a&amp;b</tt:DefaultAbsolutePantTiltPositionSpace>"
            "<tt:DefaultPTZTimeout>soon</tt:DefaultPTZTimeout><tt:ZoomLimits></tt:ZoomLimits></tt:PTZConfiguration>");
  EXPECT_EQ(PTZConfiguration().ToXml("tt:PTZConfiguration"), "<tt:PTZConfiguration></tt:PTZConfiguration>");

  // `1` and `True` read as true; `false`, `0` and an empty text read as false. An absent fixed
  // differs from an explicit false.
  EXPECT_EQ(Profile().ToXml("tt:Profile"), "<tt:Profile></tt:Profile>");
  for (const char* text : {"1", "True"}) {
    EXPECT_EQ(Parse<Profile>(std::string("<P fixed=\"") + text + "\"/>").fixed, true) << text;
  }
  for (const char* text : {"false", "0", ""}) {
    EXPECT_EQ(Parse<Profile>(std::string("<P fixed=\"") + text + "\"/>").fixed, false) << text;
  }
  EXPECT_NE(Parse<Profile>("<P/>"), Parse<Profile>("<P fixed=\"false\"/>"));
  // A decoder under Extension is read alone and written back under tt:Extension. An empty
  // Extension is not written.
  const auto decoder = Parse<Profile>("<P><Extension><AudioDecoderConfiguration token=\"d\"/></Extension></P>");
  EXPECT_FALSE(decoder.AudioOutputConfiguration);
  EXPECT_EQ(decoder.ToXml("tt:Profile"),
            "<tt:Profile><tt:Extension><tt:AudioDecoderConfiguration token=\"d\"></tt:AudioDecoderConfiguration>"
            "</tt:Extension></tt:Profile>");
  EXPECT_EQ(Parse<Profile>("<P><Extension/></P>").ToXml("tt:Profile"), "<tt:Profile></tt:Profile>");
  // The escaped token attribute is decoded on read and re-escaped on write. The trt: prefix on
  // Name does not stop it being read.
  const auto token = Parse<Profile>("<P token=\"A&amp;B\"><trt:Name>n</trt:Name></P>");
  EXPECT_EQ(token.token, "A&B");
  EXPECT_EQ(token.ToXml("tt:Profile"), "<tt:Profile token=\"A&amp;B\"><tt:Name>n</tt:Name></tt:Profile>");
  // The second VideoSourceConfiguration replaces the first whole, so the first's UseCount is not
  // kept.
  const auto twice = Parse<Profile>(
      "<P><VideoSourceConfiguration><Name>first</Name><UseCount>1</UseCount></VideoSourceConfiguration>"
      "<VideoSourceConfiguration><Name>second</Name></VideoSourceConfiguration></P>");
  ASSERT_TRUE(twice.VideoSourceConfiguration);
  EXPECT_EQ(twice.VideoSourceConfiguration->Name, "second");
  EXPECT_FALSE(twice.VideoSourceConfiguration->UseCount);
}

TEST(MediaValues, StreamSetupAndMediaUri) {
  // The stream type is written with its hyphenated text, and the transport nested inside
  // Transport.
  StreamSetup setup;
  setup.Stream = STREAMTYPE::RTPUnicast;
  setup.Transport.emplace();
  setup.Transport->Protocol = TRANSPORTPROTOCOL::RTSP;
  EXPECT_EQ(setup.ToXml("media:StreamSetup"),
            "<media:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP</tt:Protocol>"
            "</tt:Transport></media:StreamSetup>");
  EXPECT_EQ(StreamSetup().ToXml("media:StreamSetup"), "<media:StreamSetup></media:StreamSetup>");
  // Stream texts read case-insensitively. Two Stream elements leave the member absent.
  EXPECT_EQ(Parse<StreamSetup>("<S><Stream>rtp-multicast</Stream></S>").Stream, STREAMTYPE::RTPMulticast);
  EXPECT_FALSE(Parse<StreamSetup>("<S><Stream>RTP-Unicast</Stream><Stream>RTSP</Stream></S>").Stream);

  const auto uri = FromReply<MediaUri>(testing_support::StreamUriReply(), "MediaUri");
  // `&` in the URI is escaped on write, both booleans are written explicitly, and the timeout is
  // written as a duration.
  EXPECT_EQ(uri.Uri, "rtsp://127.0.0.1:554/stream?profile=Profile_1&transport=tcp");
  EXPECT_EQ(uri.InvalidAfterConnect, false);
  EXPECT_EQ(uri.InvalidAfterReboot, true);
  EXPECT_EQ(uri.Timeout, GetDuration("PT60S"));
  EXPECT_EQ(uri.ToXml("tt:U"),
            "<tt:U><tt:Uri>rtsp://127.0.0.1:554/stream?profile=Profile_1&amp;transport=tcp</tt:Uri>"
            "<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>true</tt:InvalidAfterReboot>"
            "<tt:Timeout>PT60S</tt:Timeout></tt:U>");
  // `60` is not a duration, so Timeout is absent.
  EXPECT_FALSE(Parse<MediaUri>("<U><Timeout>60</Timeout></U>").Timeout);
  // An empty Uri, or an explicit false, is present and differs from absent.
  EXPECT_NE(Parse<MediaUri>("<U/>"), Parse<MediaUri>("<U><Uri/></U>"));
  EXPECT_NE(Parse<MediaUri>("<U/>"), Parse<MediaUri>("<U><InvalidAfterReboot>false</InvalidAfterReboot></U>"));
}

// Service capabilities take their flags from attributes, and the same value is written both as
// text and as an element.
TEST(MediaValues, ServiceCapabilities) {
  const auto caps = FromReply<media::Capabilities>(testing_support::ServiceCapabilitiesReply(), "Capabilities");
  EXPECT_EQ(caps.SnapshotUri, true);
  ASSERT_TRUE(caps.ProfileCapabilities && caps.StreamingCapabilities);
  EXPECT_EQ(caps.ProfileCapabilities->MaximumNumberOfProfiles, 16);
  // The prefixed tt:OSD is read, `TRUE` reads as true and an empty text as false. The prefixed
  // MaximumNumberOfProfiles attribute is not read.
  const auto bare = Parse<media::Capabilities>(
      "<C tt:OSD=\"yes\" Rotation=\"TRUE\" EXICompression=\"\"><ProfileCapabilities tt:MaximumNumberOfProfiles=\"3\"/>"
      "<StreamingCapabilities/></C>");
  EXPECT_EQ(bare.OSD, true);
  EXPECT_EQ(bare.Rotation, true);
  EXPECT_EQ(bare.EXICompression, false);
  ASSERT_TRUE(bare.ProfileCapabilities);
  EXPECT_FALSE(bare.ProfileCapabilities->MaximumNumberOfProfiles);
  // The attributes are written as Rotation, OSD, EXICompression. An empty ProfileCapabilities is
  // written self-closing.
  EXPECT_EQ(bare.ToXml("trt:Capabilities"),
            "<trt:Capabilities Rotation=\"true\" OSD=\"true\" EXICompression=\"false\"><trt:ProfileCapabilities/>"
            "<trt:StreamingCapabilities></trt:StreamingCapabilities></trt:Capabilities>");
  // The element form has the three attributes, and only StreamingCapabilities as a child.
  const XmlElementValue element = bare.ToElement("trt:Capabilities");
  EXPECT_EQ(element.attributes.size(), 3u);
  ASSERT_EQ(element.children.size(), 1u);
  EXPECT_EQ(element.children[0].name, "trt:StreamingCapabilities");
  EXPECT_TRUE(element.children[0].attributes.empty());
  // An empty capabilities value writes no attributes or children.
  EXPECT_EQ(media::Capabilities().ToXml("trt:C"), "<trt:C></trt:C>");
}

}  // namespace
}  // namespace onvif
