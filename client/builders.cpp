/*
 * Named entry points that forward layouts and IO device lists to the generic record builders and
 * reader; builders only append tables to the caller's FlatBufferBuilder, leaving clearing and
 * finishing to the caller.
 */
#include "client/builders.hpp"

#include "client/records_objects.hpp"

namespace tavorin::client {

flatbuffers::Offset<schema::Layout> BuildLayout(flatbuffers::FlatBufferBuilder& builder, const Layout& layout) {
  return BuildRecord(builder, layout);
}

std::vector<flatbuffers::Offset<schema::Layout>> BuildLayoutList(flatbuffers::FlatBufferBuilder& builder,
                                                                 const std::vector<Layout>& layouts) {
  return BuildList(builder, layouts);
}

// Dereferences `layout` without a null check, so callers must pass a verified, non-null table.
Layout ReadLayout(const schema::Layout* layout) {
  Layout out;
  ReadRecord(*layout, out);  // a layout requires no field, so the read cannot fail
  return out;
}

// Each IO record is built through the same generic list builder as layouts, into
// ServerMessage8128Item tables.
std::vector<flatbuffers::Offset<schema::ServerMessage8128Item>> BuildIoItemList(flatbuffers::FlatBufferBuilder& builder,
                                                                                const std::vector<IO>& items) {
  return BuildList(builder, items);
}

}  // namespace tavorin::client
