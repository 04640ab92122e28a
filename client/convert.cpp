/*
 * Converts the file, receiver and recording lists of decoded reply tables into the client's own
 * value types. Each public Convert function clears its output, reserves room for every element,
 * then converts element by element. On the first element that lacks a member it needs, it returns
 * kErrorInvalidBody, and the output keeps only the elements converted before it. Recordings pass
 * each job to ReadJob and each track to ReadTrack. ReadJob never fails, while ReadTrack reports a
 * missing list by returning false, which ConvertRecordings turns into its own error.
 */
#include "client/convert.hpp"

#include <string>

#include "client/flatbuffers_access.hpp"

namespace tavorin::client {
namespace {

// Both the track parameters and the receiver parameters are read through this one helper, so each
// text list becomes an UnorderedList.
UnorderedList<std::string> ListTexts(const StringList* list) { return Texts<UnorderedList<std::string>>(list); }

// This never fails: absent sources, or a source without tracks, simply leave the list empty, and
// the job is still kept.
RecordingJob ReadJob(const schema::RecordingJob& job) {
  RecordingJob out;
  out.token = job.token();
  out.name = Text(job.name());
  out.enabled = job.enabled();
  out.priority = job.priority();
  if (const auto* sources = job.sources()) {
    out.sources.reserve(sources->size());
    for (const auto* source : *sources) {
      RecordingJobSource s;
      s.token = source->token();
      s.type = static_cast<std::uint8_t>(source->source_type());
      s.receiver = source->receiver_token();
      if (const auto* tracks = source->tracks()) {
        s.tracks.reserve(tracks->size());
        for (const auto* track : *tracks) {
          RecordingJobSourceTrack t;
          t.token = track->token();
          // The client keeps only the low 32 bits of the wire's 64-bit track id.
          t.recordingtrackid = static_cast<std::int32_t>(static_cast<std::uint32_t>(track->track_id()));
          t.parameters = ListTexts(track->parameters());
          t.state = static_cast<std::uint8_t>(track->state());
          t.error = Text(track->error());
          t.activeparameters = ListTexts(track->active_parameters());
          s.tracks.push_back(std::move(t));
        }
      }
      out.sources.push_back(std::move(s));
    }
  }
  return out;
}

// Checks both required lists first and returns false before writing anything, so a refused track
// leaves `out` as it was handed in.
bool ReadTrack(const schema::RecordingTrack& track, RecordingTrack& out) {
  if (!track.files() || !track.blocks_9()) return false;
  out.id = static_cast<std::int32_t>(track.id());
  out.token = Text(track.token());
  out.tracktype = static_cast<std::uint8_t>(track.track_type());
  out.description = Text(track.description());
  out.fixedfiles = track.fixed_files();
  out.digitalsignatures = track.digital_signatures();
  out.encrypt = track.encrypt();
  out.flushfrequency = static_cast<std::int32_t>(track.flush_frequency());
  out.recordonevent = track.record_on_event();
  out.preeventtimerecordonevent = static_cast<std::int32_t>(track.pre_event_time());
  out.posteventtimerecordonevent = static_cast<std::int32_t>(track.post_event_time());
  if (const auto* codecs = track.codecs()) {
    out.codecindices.reserve(codecs->size());
    for (const auto* codec : *codecs) {
      out.codecindices.push_back(CodecIndex{codec->id(), static_cast<std::uint8_t>(codec->codec()),
                                            Text(codec->parameters()), codec->timestamp()});
    }
  }
  CopyElements<Record16>(track.blocks_9(), out.pairlist1);
  // A present pairs list, even an empty one, is copied as it is. Only when the list is absent does
  // pairlist2 get one pair built from the scalar pair_first and pair_second.
  if (const auto* pairs = track.pairs()) {
    out.pairlist2.reserve(pairs->size());
    ForEachElement(pairs, [&](const schema::UlongPair& pair) { out.pairlist2.emplace_back(pair.first(), pair.second()); });
  } else {
    out.pairlist2.emplace_back(track.pair_first(), track.pair_second());
  }
  CopyElements<std::uint64_t>(track.files(), out.files);
  return true;
}

}  // namespace

// The File is built with mount_point before path, in that order. An element missing either text
// ends the loop with an error, and `out` keeps the files converted before it.
Error ConvertFiles(const TableList<schema::File>& files, std::vector<File>& out) {
  out.clear();
  out.reserve(files.size());
  for (const auto* file : files) {
    if (!file->path() || !file->mount_point()) return Error(kErrorInvalidBody, "GetFilesResponse invalid file");
    out.push_back(File{file->token(), Text(file->mount_point()), Text(file->path()), file->num_chunks(),
                       file->chunk_size(), file->automount(), static_cast<std::uint8_t>(file->state()),
                       static_cast<std::uint8_t>(file->monitor_state())});
  }
  return Error();
}

Error ConvertReceivers(const TableList<schema::Receiver>& receivers, std::vector<Receiver>& out) {
  out.clear();
  out.reserve(receivers.size());
  for (const auto* receiver : receivers) {
    // media_uri is the only text checked. The other texts and the parameter list go through Text
    // and ListTexts without a check.
    if (!receiver->media_uri()) return Error(kErrorInvalidBody, "GetReceiversResponse invalid receiver");
    out.push_back(Receiver{receiver->token(), static_cast<std::uint8_t>(receiver->mode()),
                           Text(receiver->media_uri()), receiver->autocreated(), Text(receiver->text_4()),
                           Text(receiver->text_5()), ListTexts(receiver->parameters()), receiver->byte_7()});
  }
  return Error();
}

Error ConvertRecordings(const TableList<schema::Recording>& recordings, std::vector<Recording>& out) {
  out.clear();
  out.reserve(recordings.size());
  for (const auto* recording : recordings) {
    // Of the recording's texts, text_5 is not in this check, so it is the only one read without a
    // guard.
    if (!recording->text_1() || !recording->name() || !recording->location() || !recording->description() ||
        !recording->text_6() || !recording->jobs() || !recording->tracks()) {
      return Error(kErrorInvalidBody, "GetRecordingsResponse invalid Recording");
    }
    // Jobs and tracks are converted before the scalar members. A track that ReadTrack refuses
    // returns at once, and this recording is never added to `out`.
    Recording r;
    r.jobs.reserve(recording->jobs()->size());
    for (const auto* job : *recording->jobs()) r.jobs.push_back(ReadJob(*job));
    r.tracks.reserve(recording->tracks()->size());
    for (const auto* track : *recording->tracks()) {
      RecordingTrack t;
      if (!ReadTrack(*track, t)) return Error(kErrorInvalidBody, "GetRecordingsResponse invalid RecordingTrack(video)");
      r.tracks.push_back(std::move(t));
    }
    r.token = recording->token();
    r.text1 = Text(recording->text_1());
    r.name = Text(recording->name());
    r.location = Text(recording->location());
    r.description = Text(recording->description());
    r.text5 = Text(recording->text_5());
    r.text6 = Text(recording->text_6());
    r.retentiontime = recording->retention_time();
    r.adaptivestreaming = recording->adaptive_streaming();
    r.relativelocation = recording->relative_location();
    r.orientation = recording->orientation();
    // Without lat_long, latitude and longitude keep whatever a default-made Recording holds.
    // Without active_job, activejob likewise keeps its default.
    if (const auto* position = recording->lat_long()) {
      r.latitude = position->latitude();
      r.longitude = position->longitude();
    }
    if (const auto* active = recording->active_job()) r.activejob = active->token();
    r.recordingtype = static_cast<std::uint16_t>(recording->recording_type());
    r.value11 = recording->number_11();
    r.flag17 = recording->flag_17();
    // The six scalar values 18 to 23 are grouped into two three-element vectors, in field order.
    r.vector1 = {recording->value_18(), recording->value_19(), recording->value_20()};
    r.vector2 = {recording->value_21(), recording->value_22(), recording->value_23()};
    out.push_back(std::move(r));
  }
  return Error();
}

}  // namespace tavorin::client
