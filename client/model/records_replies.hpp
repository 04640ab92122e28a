#pragma once
// Record maps of the replies whose payload is more than one member of the root table: the reader fills
// the response struct from the whole table, the builder gives the peers in the tests the same table.
// Declarations only; no state, any thread.

#include "client/model/records.hpp"
#include "client/model/responses.hpp"
#include "client/model/table_map.hpp"
#include "responses_generated.h"

namespace tavorin::client {

// CREATESTREAM: the stream's token and its codec entries; no entry is left out.
template <>
struct TableMap<CREATESTREAMRESPONSE> {
  using Native = CREATESTREAMRESPONSE;
  using Table = schema::CreateStreamResponse;
  static constexpr const char* kName = "CreateStreamResponse";
  static Native Blank() { return Native(Error()); }
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Native::token),
      Field(Table::VT_CODECS, &Table::codecs, &Native::codecIndices),
  };
};

// GETCHILDFOLDERS: the two text lists as the server sends them.
template <>
struct TableMap<GETCHILDFOLDERSRESPONSE> {
  using Native = GETCHILDFOLDERSRESPONSE;
  using Table = schema::GetChildFoldersResponse;
  static constexpr const char* kName = "GetChildFoldersResponse";
  static Native Blank() { return Native(Error()); }
  static constexpr auto kFields = FieldList{
      Field(Table::VT_CHILD_FOLDERS, &Table::child_folders, &Native::textList1),
      Field(Table::VT_CHILD_FILES, &Table::child_files, &Native::textList2),
  };
};

}  // namespace tavorin::client
