#include "client/model/builders.hpp"

#include <absl/strings/str_split.h>

#include "client/model/records.hpp"
#include "client/model/records_objects.hpp"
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

Layout ReadLayout(const schema::Layout* layout) {
  Layout out;
  ReadRecord(*layout, out);  // a layout requires no field, so the read cannot fail
  return out;
}

std::vector<flatbuffers::Offset<schema::ServerMessage8128Item>> BuildIoItemList(flatbuffers::FlatBufferBuilder& builder,
                                                                                const std::vector<IO>& items) {
  return BuildList(builder, items);
}

#define TAVORIN_DEFINE_LIST_BUILDER(Record, Table)                                                   \
  std::vector<flatbuffers::Offset<schema::Table>> Build##Table##List(const std::vector<Record>& list, \
                                                                      flatbuffers::FlatBufferBuilder& builder) { \
    return BuildList(builder, list);                                                                 \
  }
TAVORIN_LIST_BUILDERS(TAVORIN_DEFINE_LIST_BUILDER)
#undef TAVORIN_DEFINE_LIST_BUILDER

std::vector<std::string> SplitLogMessageText(const LogMessage& message) {
  return absl::StrSplit(message.message, ';');
}

}  // namespace tavorin::client
