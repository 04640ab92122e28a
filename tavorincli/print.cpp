#include "tavorincli/print.hpp"

#include <array>
#include <cstdio>
#include <string_view>

namespace cli {
namespace {

using tavorin::client::File;
using tavorin::client::Receiver;
using tavorin::client::Recording;

// A name from a table of names; values past its end give the empty text.
template <std::size_t N>
std::string_view Name(const std::array<std::string_view, N>& names, unsigned long long value) {
  return value < N ? names[value] : std::string_view();
}

constexpr std::array<std::string_view, 4> kFileStates{"Unmounted", "Mounted", "Mounting", "Unmounting"};
constexpr std::array<std::string_view, 2> kMonitorStates{"Unavailable", "Available"};
constexpr std::array<std::string_view, 7> kTrackTypes{
    "Video", "Audio", "Metadata", "ObjectDetector", "CoralDetector", "Whisper", "AudioClassification"};
constexpr std::array<std::string_view, 12> kCodecs{"METADATA",      "MJPEG",          "MPEG4", "H264",
                                                   "H265",          "OBJECTDETECTOR", "PCMU",  "G726_32",
                                                   "CORALDETECTOR", "WHISPER",        "PCMA",  "AUDIOCLASSIFICATION"};
constexpr std::array<std::string_view, 8> kRecordingTypes{"Unknown",   "RTSP",  "ONVIF", "Milesight",
                                                          "Hikvision", "Media", "RTMP",  "FILE"};
constexpr std::array<std::string_view, 3> kReceiverModes{"AutoConnect", "AlwaysConnect", "NeverConnect"};
constexpr std::array<std::string_view, 2> kSourceTypes{"Media", "Receiver"};
constexpr std::array<std::string_view, 4> kSourceTrackStates{"Idle", "Active", "Error", "Active_Not_Recording"};

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

std::string Flag(bool value) { return value ? "1" : "0"; }

template <class List>
std::string Joined(const List& texts) {
  std::string out;
  bool first = true;
  for (const auto& text : texts) {
    if (!first) out += ";";
    first = false;
    out += text;
  }
  return out;
}

std::string RecordingText(const Recording& r, const std::vector<File>& files, const std::vector<Receiver>& receivers) {
  std::string out;
  out += "Token: " + std::to_string(r.token) + "\nName: " + r.name + "\nLocation: " + r.location +
         "\nDescription: " + r.description + "\nRetentionTime: " + std::to_string(r.retentiontime) +
         "\nAdaptiveStreaming: " + Flag(r.adaptivestreaming) + "\nRelativeLocation: " + Flag(r.relativelocation) +
         "\nOrientation: " + Number(r.orientation);
  if (r.latitude && r.longitude) out += "\nLatLong: (" + Number(*r.latitude) + Number(*r.longitude) + ")";
  out += "\nRecordingType: ";
  out += Name(kRecordingTypes, r.recordingtype);
  if (r.activejob) out += "\nActiveJob: " + std::to_string(*r.activejob);
  out += "\nTracks:";
  for (const auto& t : r.tracks) {
    out += "\n  Id: " + std::to_string(static_cast<std::uint32_t>(t.id)) + "\n  Token: " + t.token + "\n  TrackType: ";
    out += Name(kTrackTypes, t.tracktype);
    out +=
        "\n  Description: " + t.description + "\n  FixedFiles: " + Flag(t.fixedfiles) +
        "\n  DigitalSignatures: " + Flag(t.digitalsignatures) + "\n  Encrypt: " + Flag(t.encrypt) +
        "\n  FlushFrequency: " + std::to_string(static_cast<std::uint32_t>(t.flushfrequency)) +
        "\n  RecordOnEvent: " + Flag(t.recordonevent) +
        "\n  PreEventTimeRecordOnEvent: " + std::to_string(static_cast<std::uint32_t>(t.preeventtimerecordonevent)) +
        "\n  PostEventTimeRecordOnEvent: " + std::to_string(static_cast<std::uint32_t>(t.posteventtimerecordonevent));
    out += "\n  Files:";
    for (const auto token : t.files) {
      out += "\n    Token: " + std::to_string(token);
      for (const auto& file : files) {
        if (file.token == token) {
          out += "\n    Path: " + file.path;
          break;
        }
      }
    }
    out += "\n  CodecIndices:";
    for (const auto& c : t.codecindices) {
      out += "\n    Id: " + std::to_string(c.id) + "\n    Codec: ";
      out += Name(kCodecs, c.codec);
      out += "\n    Parameters: " + c.parameters;
    }
  }
  out += "\nJobs:";
  for (const auto& j : r.jobs) {
    out += "\n  Token: " + std::to_string(j.token) + "\n  Enabled: " + Flag(j.enabled) + "\n  Name: " + j.name +
           "\n  Priority: " + std::to_string(j.priority) + "\n  Sources:";
    for (const auto& s : j.sources) {
      out += "\n    ReceiverToken: " + std::to_string(s.receiver);
      for (const auto& receiver : receivers) {
        if (receiver.token == s.receiver) {
          out += "\n    ReceiverMediaURI: " + receiver.mediauri +
                 "\n    ReceiverAutocreated: " + Flag(receiver.autocreated) + "\n    ReceiverMode: ";
          out += Name(kReceiverModes, receiver.mode);
          out += "\n    ReceiverParameters: " + Joined(receiver.parameters);
          break;
        }
      }
      out += "\n    Token: " + std::to_string(s.token) + "\n    Type: ";
      out += Name(kSourceTypes, s.type);
      out += "\n    SourceTracks:";
      for (const auto& st : s.tracks) {
        out += "\n      Token: " + std::to_string(st.token) +
               "\n      TrackId: " + std::to_string(static_cast<std::uint32_t>(st.recordingtrackid)) +
               "\n      State: ";
        out += Name(kSourceTrackStates, st.state);
        out += "\n      Error: " + st.error + "\n      Parameters: " + Joined(st.parameters) +
               "\n      ActiveParameters: " + Joined(st.activeparameters);
      }
    }
  }
  return out;
}

}  // namespace

std::string FilesText(const std::vector<File>& files) {
  std::string out;
  for (const auto& f : files) {
    if (&f != &files.front()) out += "\n\n";
    out += "Token: " + std::to_string(f.token) + "\nMount Point: " + f.mountpoint + "\nPath: " + f.path +
           "\nMonitor State: ";
    out += Name(kMonitorStates, f.monitorstate);
    out += "\nState: ";
    out += Name(kFileStates, f.state);
  }
  return out;
}

std::string RecordingsText(const std::vector<Recording>& recordings, const std::vector<File>& files,
                           const std::vector<Receiver>& receivers) {
  std::string out;
  for (const auto& r : recordings) {
    if (&r != &recordings.front()) out += "\n\n";
    out += RecordingText(r, files, receivers);
  }
  return out;
}

}  // namespace cli
