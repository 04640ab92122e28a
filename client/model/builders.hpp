#pragma once
// The named builders and readers of the records that request operations and the state builder call:
// layouts (ADDLAYOUT, CHANGELAYOUT, LAYOUTADDED, LAYOUTCHANGED) and the IO device list (SETIO). All of
// them come from the record maps; they only append to the caller's builder (no clear, no finish), and
// run on the caller's thread with a builder no one else uses meanwhile.
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/model/elements.hpp"
#include "displays_generated.h"
#include "events_generated.h"
#include "layouts_generated.h"
#include "objects_generated.h"
#include "responses_generated.h"
#include "settings_generated.h"
#include "state_generated.h"
#include "users_generated.h"

namespace tavorin::client {

flatbuffers::Offset<schema::Layout> BuildLayout(flatbuffers::FlatBufferBuilder& builder, const Layout& layout);
std::vector<flatbuffers::Offset<schema::Layout>> BuildLayoutList(flatbuffers::FlatBufferBuilder& builder,
                                                                 const std::vector<Layout>& layouts);
// `layout` must be a verified table.
Layout ReadLayout(const schema::Layout* layout);

std::vector<flatbuffers::Offset<schema::ServerMessage8128Item>> BuildIoItemList(flatbuffers::FlatBufferBuilder& builder,
                                                                                const std::vector<IO>& items);

// The list builders of the state's element lists: each builds the elements in input order and returns
// their offsets (the caller creates the vector). One row per element table: (record, table) where the
// table is the record's usual one, (record, table, map) where the state writes the list through a map
// of its own.
// clang-format off: one row per line (clang-format lays such lists out differently on each run)
#define TAVORIN_LIST_BUILDERS(X)                      \
  X(File, File)                                       \
  X(Group, Group)                                     \
  X(User, User)                                       \
  X(OnvifUser, OnvifUser)                             \
  X(Receiver, Receiver)                               \
  X(Recording, Recording)                             \
  X(RecordingJob, RecordingJob)                       \
  X(RecordingJobSource, RecordingJobSource)           \
  X(RecordingJobSourceTrack, RecordingJobSourceTrack) \
  X(RecordingTrack, RecordingTrack)                   \
  X(LogMessage, LogMessage)                           \
  X(Bookmark, Bookmark)                               \
  X(Clip, Clip)                                       \
  X(Plugin, Plugin)                                   \
  X(RtmpOutput, RtmpOutput)                           \
  X(SmtpServer, SmtpServer)                           \
  X(Node, Node)                                       \
  X(HardwareStatsDevice, HardwareStatsEntryA)         \
  X(HardwareStatsEntry, HardwareStatsEntryB)          \
  X(Display, Display)                                 \
  X(EventAction, EventAction)                         \
  X(Schedule, Schedule)                               \
  X(ShellyDevice, ServerMessage8133Item)              \
  X(StringPair, SubscribeItem33)                      \
  X(Item8101, SubscribeItem37)                        \
  X(MediaProfile, SubscribeItem38)                    \
  X(TextByte, SubscribeItem41)                        \
  X(NumberedStrings, SubscribeItem48)                 \
  X(ByteIntTriple, SubscribeItem49)                   \
  X(NodeRecordings, SubscribeItem58)                  \
  X(TypedString, SubscribeItem68)                     \
  X(ValueTextItem, StateEntryB)                       \
  X(Location, Location)                               \
  X(Map, StateEntryA, StateEntryAMap)
// clang-format on
#define TAVORIN_DECLARE_LIST_BUILDER(Record, Table, ...)                                              \
  std::vector<flatbuffers::Offset<schema::Table>> Build##Table##List(const std::vector<Record>& list, \
                                                                     flatbuffers::FlatBufferBuilder& builder);
TAVORIN_LIST_BUILDERS(TAVORIN_DECLARE_LIST_BUILDER)
#undef TAVORIN_DECLARE_LIST_BUILDER

// True when the first record's token is the smaller, compared unsigned.
struct TokenLess {
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return a.token < b.token;
  }
};

// The log entry's text split at every ";", in order, empty pieces kept ("" gives one empty piece).
std::vector<std::string> SplitLogMessageText(const LogMessage& message);

}  // namespace tavorin::client
