#pragma once
// The named builders and readers of the records that request operations and the state builder call:
// layouts (ADDLAYOUT, CHANGELAYOUT, LAYOUTADDED, LAYOUTCHANGED) and the IO device list (SETIO). All of
// them come from the record maps; they only append to the caller's builder (no clear, no finish), and
// run on the caller's thread with a builder no one else uses meanwhile.
#include <vector>

#include <flatbuffers/flatbuffers.h>

#include "client/elements.hpp"
#include "layouts_generated.h"
#include "settings_generated.h"

namespace tavorin::client {

flatbuffers::Offset<schema::Layout> BuildLayout(flatbuffers::FlatBufferBuilder& builder, const Layout& layout);
std::vector<flatbuffers::Offset<schema::Layout>> BuildLayoutList(flatbuffers::FlatBufferBuilder& builder,
                                                                 const std::vector<Layout>& layouts);
// `layout` must be a verified table.
Layout ReadLayout(const schema::Layout* layout);

std::vector<flatbuffers::Offset<schema::ServerMessage8128Item>> BuildIoItemList(flatbuffers::FlatBufferBuilder& builder,
                                                                                const std::vector<IO>& items);

}  // namespace tavorin::client
