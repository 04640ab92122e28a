/*
 * Writes the file and recording listings straight into a stream. Small wrapper types format
 * numbers, flags and joined lists without going through the stream's own number formatting.
 * RecordingsPrinter first adds up the bytes of the paths, receiver texts and token references it
 * was given to set a byte budget. It then writes each recording's block, resolving file and
 * receiver tokens through lazily built indexes and charging each repeated path or receiver against
 * that one budget. PrintRecordings drives it block by block and tells a stop from the budget apart
 * from a failed write by the stream's state.
 */
#include "tavorincli/print.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

namespace cli {
namespace {

using tavorin::client::File;
using tavorin::client::Receiver;
using tavorin::client::Recording;

// A name from a table of names; values past its end give the empty text.
template <std::size_t N>
std::string_view Name(const std::array<std::string_view, N>& names, unsigned long long value) {
  // For example, kFileStates with value 1 gives "Mounted"; value 4 is past the end and gives an
  // empty name.
  return value < N ? names[value] : std::string_view();
}

// A value's position in each table is what is printed for it: a file state of 2 prints "Mounting".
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

// Unsigned integers in decimal, booleans as 1 or 0, doubles with six significant digits; each written
// straight into the stream.
struct Decimal {
  unsigned long long value;
};
std::ostream& operator<<(std::ostream& out, Decimal number) {
  // 24 bytes hold the 20 digits of the largest unsigned long long, so to_chars always fits; no
  // terminator is written, and write takes the length from the returned pointer.
  std::array<char, 24> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), number.value).ptr;
  return out.write(text.data(), end - text.data());
}
struct Flag {
  bool value;
};
std::ostream& operator<<(std::ostream& out, Flag flag) { return out << (flag.value ? '1' : '0'); }
struct Real {
  double value;
};
std::ostream& operator<<(std::ostream& out, Real number) {
  std::array<char, 64> text{};
  // snprintf returns the length it would have written, or a negative value on error; the clamp
  // keeps the write inside the buffer, short of its terminator. %g turns 1234567.0 into
  // "1.23457e+06".
  const int length = std::snprintf(text.data(), text.size(), "%g", number.value);
  return out.write(text.data(), std::clamp(length, 0, static_cast<int>(text.size()) - 1));
}

template <class List>
struct Joined {
  // Only a reference: a Joined must be written within the expression that made it.
  const List& texts;
};
template <class List>
Joined(const List&) -> Joined<List>;
template <class List>
std::ostream& operator<<(std::ostream& out, Joined<List> joined) {
  bool first = true;
  for (const auto& text : joined.texts) {
    // Stops at a failed stream. {"a", "b"} writes "a;b", and an empty list writes nothing.
    if (!out) break;
    if (!first) out << ';';
    first = false;
    out << text;
  }
  return out;
}

// What a reference repeats of the element it names.
std::size_t RepeatedBytes(const File& file) { return file.path.size(); }
// A media URI of 10 bytes with parameters of 3 and 4 bytes counts 10 + 2 + 3 + 4 = 19.
std::size_t RepeatedBytes(const Receiver& receiver) {
  std::size_t bytes = receiver.mediauri.size() + receiver.parameters.size();  // a separator per parameter, at most
  for (const auto& parameter : receiver.parameters) bytes += parameter.size();
  return bytes;
}

// The elements of a list by token. Made at the first look-up, so that a listing that names nothing does
// not pay for it; sorted, with each token's elements in list order, so that a look-up finds "the first
// such" element in log time whatever tokens a server sends.
template <class T>
class TokenIndex {
 public:
  explicit TokenIndex(const std::vector<T>& list) : list_(list) {}

  // The index holds pointers into the caller's vector, which must outlive it and stay unchanged
  // once the first look-up has been made.
  const T* Find(std::uint64_t token) {
    if (!built_) Build();
    // Among equal tokens, lower_bound lands on the first, which the stable sort keeps as the
    // earliest in the list; nullptr when no element has the token.
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), token,
                                     [](const Entry& entry, std::uint64_t t) { return entry.first < t; });
    return at != entries_.end() && at->first == token ? at->second : nullptr;
  }

 private:
  using Entry = std::pair<std::uint64_t, const T*>;
  void Build() {
    entries_.clear();
    entries_.reserve(list_.size());
    for (const T& element : list_) entries_.emplace_back(element.token, &element);
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    built_ = true;
  }

  const std::vector<T>& list_;
  std::vector<Entry> entries_;
  bool built_ = false;
};

std::size_t Saturated(std::size_t a, std::size_t times, std::size_t plus) {
  // The cap replaces an overflow. With the defaults, 1000 input bytes give 1000 * 8 + 67108864 =
  // 67116864; with times 0 the result is just plus.
  if (times != 0 && a > (SIZE_MAX - plus) / times) return SIZE_MAX;
  return a * times + plus;
}

class RecordingsPrinter {
 public:
  RecordingsPrinter(std::ostream& out, const std::vector<Recording>& recordings, const std::vector<File>& files,
                    const std::vector<Receiver>& receivers, const ReferenceLimit& limit)
      : out_(out), files_(files), receivers_(receivers) {
    // Each file token on a track and each job source counts as 8 bytes of input.
    constexpr std::size_t kTokenBytes = 8;
    for (const auto& file : files) input_ += RepeatedBytes(file);
    for (const auto& receiver : receivers) input_ += RepeatedBytes(receiver);
    for (const auto& r : recordings) {
      for (const auto& t : r.tracks) input_ += kTokenBytes * t.files.size();
      for (const auto& j : r.jobs) input_ += kTokenBytes * j.sources.size();
    }
    limit_ = Saturated(input_, limit.per_input_byte, limit.base);
    // One budget serves the whole listing and is not renewed for each recording.
    left_ = limit_;
  }

  // Writes one recording's block; false when its references reached the limit or a write failed, and the
  // block stops there.
  bool Print(const Recording& r) {
    // Writes on a failed stream do nothing; the loops below check the state before each element.
    out_ << "Token: " << Decimal{r.token} << "\nName: " << r.name << "\nLocation: " << r.location
         << "\nDescription: " << r.description << "\nRetentionTime: " << Decimal{r.retentiontime}
         << "\nAdaptiveStreaming: " << Flag{r.adaptivestreaming} << "\nRelativeLocation: " << Flag{r.relativelocation}
         << "\nOrientation: " << Real{r.orientation};
    // The pair is printed only when both coordinates are present.
    if (r.latitude && r.longitude) out_ << "\nLatLong: (" << Real{*r.latitude} << ", " << Real{*r.longitude} << ")";
    out_ << "\nRecordingType: " << Name(kRecordingTypes, r.recordingtype);
    if (r.activejob) out_ << "\nActiveJob: " << Decimal{*r.activejob};
    out_ << "\nTracks:";
    for (const auto& t : r.tracks) {
      // A false track, from a failed write or the budget, ends the block at once, with no Jobs
      // line.
      if (!out_ || !PrintTrack(t)) return false;
    }
    out_ << "\nJobs:";
    for (const auto& j : r.jobs) {
      if (!out_) return false;
      out_ << "\n  Token: " << Decimal{j.token} << "\n  Enabled: " << Flag{j.enabled} << "\n  Name: " << j.name
           << "\n  Priority: " << Decimal{j.priority} << "\n  Sources:";
      for (const auto& s : j.sources) {
        if (!out_ || !PrintSource(s)) return false;
      }
    }
    return true;
  }

  std::string FailureText() const {
    return "Failed to get recordings: the file paths and receivers that the recordings name would print more than " +
           std::to_string(limit_) + " bytes, the limit for " + std::to_string(input_) +
           " bytes of listed paths, receivers and references";
  }

 private:
  // Counts `bytes` of repeated text against the limit; false, with nothing counted, past it.
  bool Spend(std::size_t bytes) {
    // With 5 bytes left, a charge of 7 returns false and leaves 5, so the same budget still holds
    // for a later, shorter reference.
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }

  bool PrintTrack(const tavorin::client::RecordingTrack& t) {
    out_ << "\n  Id: " << Decimal{static_cast<std::uint32_t>(t.id)} << "\n  Token: " << t.token
         << "\n  TrackType: " << Name(kTrackTypes, t.tracktype) << "\n  Description: " << t.description
         << "\n  FixedFiles: " << Flag{t.fixedfiles} << "\n  DigitalSignatures: " << Flag{t.digitalsignatures}
         << "\n  Encrypt: " << Flag{t.encrypt}
         << "\n  FlushFrequency: " << Decimal{static_cast<std::uint32_t>(t.flushfrequency)}
         << "\n  RecordOnEvent: " << Flag{t.recordonevent}
         << "\n  PreEventTimeRecordOnEvent: " << Decimal{static_cast<std::uint32_t>(t.preeventtimerecordonevent)}
         << "\n  PostEventTimeRecordOnEvent: " << Decimal{static_cast<std::uint32_t>(t.posteventtimerecordonevent)}
         << "\n  Files:";
    // The token line comes before the look-up: at a budget stop the token is printed without its
    // path, and a token that matches no file gets no Path line.
    for (const auto token : t.files) {
      if (!out_) return false;
      out_ << "\n    Token: " << Decimal{token};
      if (const File* file = files_.Find(token)) {
        if (!Spend(RepeatedBytes(*file))) return false;
        out_ << "\n    Path: " << file->path;
      }
    }
    out_ << "\n  CodecIndices:";
    for (const auto& c : t.codecindices) {
      if (!out_) return false;
      out_ << "\n    Id: " << Decimal{c.id} << "\n    Codec: " << Name(kCodecs, c.codec)
           << "\n    Parameters: " << c.parameters;
    }
    return true;
  }

  // The receiver's details come before the source's own token and type.
  bool PrintSource(const tavorin::client::RecordingJobSource& s) {
    out_ << "\n    ReceiverToken: " << Decimal{s.receiver};
    // An unmatched receiver token prints no Receiver lines and costs nothing from the budget.
    if (const Receiver* receiver = receivers_.Find(s.receiver)) {
      if (!Spend(RepeatedBytes(*receiver))) return false;
      out_ << "\n    ReceiverMediaURI: " << receiver->mediauri
           << "\n    ReceiverAutocreated: " << Flag{receiver->autocreated}
           << "\n    ReceiverMode: " << Name(kReceiverModes, receiver->mode)
           << "\n    ReceiverParameters: " << Joined{receiver->parameters};
    }
    out_ << "\n    Token: " << Decimal{s.token} << "\n    Type: " << Name(kSourceTypes, s.type)
         << "\n    SourceTracks:";
    for (const auto& st : s.tracks) {
      if (!out_) return false;
      out_ << "\n      Token: " << Decimal{st.token}
           << "\n      TrackId: " << Decimal{static_cast<std::uint32_t>(st.recordingtrackid)}
           << "\n      State: " << Name(kSourceTrackStates, st.state) << "\n      Error: " << st.error
           << "\n      Parameters: " << Joined{st.parameters}
           << "\n      ActiveParameters: " << Joined{st.activeparameters};
    }
    return true;
  }

  std::ostream& out_;
  TokenIndex<File> files_;
  TokenIndex<Receiver> receivers_;
  // input_ is the counted input bytes, limit_ the whole budget made from it, left_ what is still
  // unspent.
  std::size_t input_ = 0;
  std::size_t limit_ = 0;
  std::size_t left_ = 0;
};

}  // namespace

void PrintFiles(std::ostream& out, const std::vector<File>& files) {
  for (const auto& f : files) {
    if (!out) return;
    // The address comparison puts the empty line before every block except the first.
    if (&f != &files.front()) out << "\n\n";
    out << "Token: " << Decimal{f.token} << "\nMount Point: " << f.mountpoint << "\nPath: " << f.path
        << "\nMonitor State: " << Name(kMonitorStates, f.monitorstate) << "\nState: " << Name(kFileStates, f.state);
  }
}

std::string PrintRecordings(std::ostream& out, const std::vector<Recording>& recordings, const std::vector<File>& files,
                            const std::vector<Receiver>& receivers, const ReferenceLimit& limit) {
  RecordingsPrinter printer(out, recordings, files, receivers, limit);
  for (const auto& r : recordings) {
    // A failed stream ends with empty text; the caller learns of the failure from the stream's
    // state.
    if (!out) return {};
    if (&r != &recordings.front()) out << "\n\n";
    // False on a good stream can only come from the budget, so it yields the failure text; on a
    // failed stream the text stays empty.
    if (!printer.Print(r)) return out ? printer.FailureText() : std::string();
  }
  return {};
}

}  // namespace cli
