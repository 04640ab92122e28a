/*
 * Gives the named builders and readers a body on top of the generic record-map engine: each
 * forwards to BuildRecord, BuildList, ReadRecord or BuildTableList. The per-table list builders
 * are all generated from one row list by macros, so adding a row in the header adds its builder
 * here.
 */
#include "client/model/builders.hpp"

#include <absl/strings/str_split.h>

#include "client/model/records.hpp"
#include "client/model/records_objects.hpp"
#include "client/model/records_state.hpp"
#include "client/model/records_stats.hpp"
#include "client/model/records_users.hpp"

namespace tavorin::client {

flatbuffers::Offset<schema::Layout> BuildLayout(flatbuffers::FlatBufferBuilder& builder, const Layout& layout) {
  return BuildRecord(builder, layout);
}

std::vector<flatbuffers::Offset<schema::Layout>> BuildLayoutList(flatbuffers::FlatBufferBuilder& builder,
                                                                 const std::vector<Layout>& layouts) {
  return BuildList(builder, layouts);
}

// `layout` is dereferenced unchecked, so it must be non-null.
Layout ReadLayout(const schema::Layout* layout) {
  Layout out;
  ReadRecord(*layout, out);  // a layout requires no field, so the read cannot fail
  return out;
}

std::vector<flatbuffers::Offset<schema::ServerMessage8128Item>> BuildIoItemList(flatbuffers::FlatBufferBuilder& builder,
                                                                                const std::vector<IO>& items) {
  return BuildList(builder, items);
}

// The map of a row: its own where it names one, else the record's usual map.
#define TAVORIN_LIST_BUILDER_MAP(Record, ...) TAVORIN_LIST_BUILDER_FIRST(__VA_ARGS__ __VA_OPT__(, ) TableMap<Record>)
// Takes only the first argument, so the TableMap<Record> appended last applies only to a row
// without a map of its own. For example, (Map, StateEntryA, StateEntryAMap) yields StateEntryAMap,
// while (File, File) yields TableMap<File>.
#define TAVORIN_LIST_BUILDER_FIRST(First, ...) First
// Each row becomes Build<Table>List, taking the list before the builder, the reverse of
// BuildLayoutList's argument order. The __VA_OPT__ guards drop the comma when a row has no third
// entry.
#define TAVORIN_DEFINE_LIST_BUILDER(Record, Table, ...)                                                         \
  std::vector<flatbuffers::Offset<schema::Table>> Build##Table##List(const std::vector<Record>& list,           \
                                                                     flatbuffers::FlatBufferBuilder& builder) { \
    return BuildTableList<TAVORIN_LIST_BUILDER_MAP(Record __VA_OPT__(, ) __VA_ARGS__)>(builder, list);          \
  }
// Expands every row of TAVORIN_LIST_BUILDERS; the undefs that follow keep the helper macros out of
// later code.
TAVORIN_LIST_BUILDERS(TAVORIN_DEFINE_LIST_BUILDER)
#undef TAVORIN_DEFINE_LIST_BUILDER
#undef TAVORIN_LIST_BUILDER_MAP
#undef TAVORIN_LIST_BUILDER_FIRST

std::vector<std::string> SplitLogMessageText(const LogMessage& message) { return absl::StrSplit(message.message, ';'); }

}  // namespace tavorin::client
