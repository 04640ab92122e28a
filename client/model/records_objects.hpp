/*
 * Each map ties a native record to one schema table: the table type, a name, and a FieldList whose
 * Field entries pair a vtable slot and table accessor with either a native member or a Computed
 * getter and setter. A TableMap specialisation is the map a record gets by default. A plain map
 * struct (LayoutViewMap, MapMessageMap, IOPortMap) is used when one native type fills several
 * tables or list shapes, and a parent field selects it with With<Map>. Shared field lists
 * (PluginFields, MapMessageMap, IOPortMap) are templated on the table type, so several tables of
 * one shape reuse a single declaration. Nothing here holds state.
 */
#pragma once
// Record maps of the server's configuration objects: layouts, maps, nodes, plug-ins, outputs, mail
// servers, bookmarks, clips, IO devices and the LDAP and MQTT settings (see client/model/records.hpp for the
// rules). Declarations only; any thread.
#include "client/model/elements.hpp"
#include "client/model/table_map.hpp"
#include "events_generated.h"
#include "layouts_generated.h"
#include "objects_generated.h"
#include "settings_generated.h"

namespace tavorin::client {

// ---- Layouts: a layout's windows are LayoutView tables and their views LayoutViewItem tables --------

// Views of a window's second list carry field 5 (number1); views of the first list never store it and
// read it as 0.
template <bool kWithField5>
constexpr auto LayoutViewNumber1() {
  // The two branches produce different types, a member pointer and a Computed, so the choice must
  // be if constexpr: a plain if would give the auto return type two conflicting deductions. With
  // kWithField5 false, only a getter is supplied, and it yields 0 whatever the record's number1
  // holds.
  if constexpr (kWithField5)
    return &LayoutView::number1;
  else
    return Computed<std::int32_t>([](const LayoutView&) { return std::int32_t{0}; });
}

// This is a plain struct rather than a TableMap<LayoutView> specialisation because one native
// LayoutView needs two field lists; a window picks one per list through With. The slots are
// shifted against the member names: table fields 1 to 4 hold number2 to number5, and field 5 holds
// number1.
template <bool kWithField5>
struct LayoutViewMap {
  using Native = LayoutView;
  using Table = schema::LayoutViewItem;
  // In every map, kName is a fixed string beside the field list; the templated maps give all their
  // instantiations one shared name.
  static constexpr const char* kName = "LayoutViewItem";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &LayoutView::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &LayoutView::number2),
      Field(Table::VT_NUMBER_2, &Table::number_2, &LayoutView::number3),
      Field(Table::VT_NUMBER_3, &Table::number_3, &LayoutView::number4),
      Field(Table::VT_NUMBER_4, &Table::number_4, &LayoutView::number5),
      Field(Table::VT_NUMBER_5, &Table::number_5, LayoutViewNumber1<kWithField5>()),
  };
};

template <>
struct TableMap<LayoutWindow> {
  using Native = LayoutWindow;
  using Table = schema::LayoutView;
  static constexpr const char* kName = "LayoutView";
  // The two lists differ only in the map chosen for their elements: items_13 goes through
  // LayoutViewMap<false> and items_14 through LayoutViewMap<true>. Swapping the With arguments
  // would make views1 carry field 5 and views2 lose it. The other thirteen slots, 0 to 12, map one
  // to one onto token, the two flags and number1 to number10.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &LayoutWindow::token),
      Field(Table::VT_FLAG_1, &Table::flag_1, &LayoutWindow::flag1),
      Field(Table::VT_FLAG_2, &Table::flag_2, &LayoutWindow::flag2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &LayoutWindow::number1),
      Field(Table::VT_NUMBER_4, &Table::number_4, &LayoutWindow::number2),
      Field(Table::VT_NUMBER_5, &Table::number_5, &LayoutWindow::number3),
      Field(Table::VT_NUMBER_6, &Table::number_6, &LayoutWindow::number4),
      Field(Table::VT_NUMBER_7, &Table::number_7, &LayoutWindow::number5),
      Field(Table::VT_NUMBER_8, &Table::number_8, &LayoutWindow::number6),
      Field(Table::VT_NUMBER_9, &Table::number_9, &LayoutWindow::number7),
      Field(Table::VT_NUMBER_10, &Table::number_10, &LayoutWindow::number8),
      Field(Table::VT_NUMBER_11, &Table::number_11, &LayoutWindow::number9),
      Field(Table::VT_NUMBER_12, &Table::number_12, &LayoutWindow::number10),
      Field(Table::VT_ITEMS_13, &Table::items_13, With<LayoutViewMap<false>>(&LayoutWindow::views1)),
      Field(Table::VT_ITEMS_14, &Table::items_14, With<LayoutViewMap<true>>(&LayoutWindow::views2)),
  };
};

// The layout's value is not transmitted (reads 0).
template <>
struct TableMap<Layout> {
  using Native = Layout;
  using Table = schema::Layout;
  static constexpr const char* kName = "Layout";
  // The views field has no With wrapper, unlike the window's two lists. The four entries cover
  // token, name, windows and flag; the layout's value member has no entry at all.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Layout::token),
      Field(Table::VT_NAME, &Table::name, &Layout::name),
      Field(Table::VT_VIEWS, &Table::views, &Layout::windows),
      Field(Table::VT_FLAG_3, &Table::flag_3, &Layout::flag),
  };
};

// MAPADDED and MAPCHANGED carry the token and the three texts; the value is not transmitted.
template <class T>
struct MapMessageMap {
  using Native = Map;
  using Table = T;
  static constexpr const char* kName = "Map message";
  // T must declare VT_TOKEN and VT_TEXT_1 to VT_TEXT_3 with matching accessors. If a table does
  // not, the instantiation fails to compile. MapAdded and MapChanged both meet this requirement.
  static constexpr auto kFields = FieldList{
      Field(T::VT_TOKEN, &T::token, &Map::token),
      Field(T::VT_TEXT_1, &T::text_1, &Map::text1),
      Field(T::VT_TEXT_2, &T::text_2, &Map::text2),
      Field(T::VT_TEXT_3, &T::text_3, &Map::text3),
  };
};
using MapAddedMap = MapMessageMap<schema::MapAdded>;
using MapChangedMap = MapMessageMap<schema::MapChanged>;

// ---- Nodes ------------------------------------------------------------------------------------------

template <>
struct TableMap<NodeAddress> {
  using Native = NodeAddress;
  using Table = schema::NodeItem;
  static constexpr const char* kName = "NodeItem";
  // A node address is a single text (slot 0) and a single number (slot 1). The same map serves
  // both the two embedded addresses and the address list of Node.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &NodeAddress::text),
      Field(Table::VT_NUMBER_1, &Table::number_1, &NodeAddress::number),
  };
};

// The two embedded addresses are always written; absent ones read as empty addresses.
template <>
struct TableMap<Node> {
  using Native = Node;
  using Table = schema::Node;
  static constexpr const char* kName = "Node";
  // The slots run from 0 to 13 without gaps. Slots 9 and 12 each hold one NodeAddress table, and
  // slot 13 holds a list of them. The six flags are not numbered the way the slots are: for
  // example, slot 3 fills flag1 and slot 8 fills flag5.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Node::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &Node::text1),
      Field(Table::VT_TEXT_2, &Table::text_2, &Node::text2),
      Field(Table::VT_FLAG_3, &Table::flag_3, &Node::flag1),
      Field(Table::VT_FLAG_4, &Table::flag_4, &Node::flag2),
      Field(Table::VT_FLAG_5, &Table::flag_5, &Node::flag3),
      Field(Table::VT_FLAG_6, &Table::flag_6, &Node::flag4),
      Field(Table::VT_TEXT_LIST_7, &Table::text_list_7, &Node::texts),
      Field(Table::VT_FLAG_8, &Table::flag_8, &Node::flag5),
      Field(Table::VT_ITEM_9, &Table::item_9, &Node::address1),
      Field(Table::VT_TEXT_10, &Table::text_10, &Node::text3),
      Field(Table::VT_FLAG_11, &Table::flag_11, &Node::flag6),
      Field(Table::VT_ITEM_12, &Table::item_12, &Node::address2),
      Field(Table::VT_ITEMS_13, &Table::items_13, &Node::addresses),
  };
};

// ---- Settings ---------------------------------------------------------------------------------------

template <>
struct TableMap<Ldap> {
  using Native = Ldap;
  using Table = schema::LDAPSettings;
  static constexpr const char* kName = "LDAPSettings";
  // The nine slots, 0 to 8, are written two per line in slot order. The port comes from number_2,
  // and texts 1 to 6 come from slots 1 and 4 to 8.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_FLAG_0, &Table::flag_0, &Ldap::flag1),    Field(Table::VT_TEXT_1, &Table::text_1, &Ldap::text1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &Ldap::port), Field(Table::VT_FLAG_3, &Table::flag_3, &Ldap::flag2),
      Field(Table::VT_TEXT_4, &Table::text_4, &Ldap::text2),    Field(Table::VT_TEXT_5, &Table::text_5, &Ldap::text3),
      Field(Table::VT_TEXT_6, &Table::text_6, &Ldap::text4),    Field(Table::VT_TEXT_7, &Table::text_7, &Ldap::text5),
      Field(Table::VT_TEXT_8, &Table::text_8, &Ldap::text6),
  };
};

template <>
struct TableMap<Mqtt> {
  using Native = Mqtt;
  using Table = schema::MQTTSettings;
  static constexpr const char* kName = "MQTTSettings";
  // Slot 4 is a number slot, yet it fills the member named flag, so that member's type must accept
  // the number the table holds.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TEXT_0, &Table::text_0, &Mqtt::text1),
      Field(Table::VT_NUMBER_1, &Table::number_1, &Mqtt::port),
      Field(Table::VT_TEXT_2, &Table::text_2, &Mqtt::text2),
      Field(Table::VT_TEXT_3, &Table::text_3, &Mqtt::text3),
      Field(Table::VT_NUMBER_4, &Table::number_4, &Mqtt::flag),
      Field(Table::VT_TEXT_5, &Table::text_5, &Mqtt::text4),
  };
};

// ---- Plug-ins, outputs, mail servers ------------------------------------------------------------------

// Plugin and PluginAdded share ids and names.
template <class T>
constexpr auto PluginFields() {
  // Every table passed as T must expose the same seven VT constants and accessors. That is what
  // lets Plugin and PluginAdded share this list.
  return FieldList{
      Field(T::VT_TOKEN, &T::token, &Plugin::token),       Field(T::VT_TEXT_1, &T::text_1, &Plugin::text1),
      Field(T::VT_FLAG_2, &T::flag_2, &Plugin::flag),      Field(T::VT_TEXT_3, &T::text_3, &Plugin::text2),
      Field(T::VT_NUMBER_4, &T::number_4, &Plugin::value), Field(T::VT_BYTE_5, &T::byte_5, &Plugin::byte1),
      Field(T::VT_TEXT_6, &T::text_6, &Plugin::text3),
  };
}

template <>
struct TableMap<Plugin> {
  using Native = Plugin;
  using Table = schema::Plugin;
  static constexpr const char* kName = "Plugin";
  static constexpr auto kFields = PluginFields<Table>();
};

template <>
struct TableMap<RtmpOutput> {
  using Native = RtmpOutput;
  using Table = schema::RtmpOutput;
  static constexpr const char* kName = "RtmpOutput";
  // Two number slots appear in this table: number_2 fills value and number_5 fills port. Texts 1
  // to 4 come from slots 1, 3, 4 and 6.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &RtmpOutput::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &RtmpOutput::text1),
      Field(Table::VT_NUMBER_2, &Table::number_2, &RtmpOutput::value),
      Field(Table::VT_TEXT_3, &Table::text_3, &RtmpOutput::text2),
      Field(Table::VT_TEXT_4, &Table::text_4, &RtmpOutput::text3),
      Field(Table::VT_NUMBER_5, &Table::number_5, &RtmpOutput::port),
      Field(Table::VT_TEXT_6, &Table::text_6, &RtmpOutput::text4),
  };
};

// Field 1 is never written.
template <>
struct TableMap<SmtpServer> {
  using Native = SmtpServer;
  using Table = schema::SmtpServer;
  static constexpr const char* kName = "SmtpServer";
  // Because slot 1 is skipped, native text1 reads from slot 2 and text2 from slot 3. The port sits
  // in slot 4, and text3 to text6 come from slots 5 to 8.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &SmtpServer::token),
      Field(Table::VT_TEXT_2, &Table::text_2, &SmtpServer::text1),
      Field(Table::VT_TEXT_3, &Table::text_3, &SmtpServer::text2),
      Field(Table::VT_NUMBER_4, &Table::number_4, &SmtpServer::port),
      Field(Table::VT_TEXT_5, &Table::text_5, &SmtpServer::text3),
      Field(Table::VT_TEXT_6, &Table::text_6, &SmtpServer::text4),
      Field(Table::VT_TEXT_7, &Table::text_7, &SmtpServer::text5),
      Field(Table::VT_TEXT_8, &Table::text_8, &SmtpServer::text6),
  };
};

// ---- Bookmarks and clips ------------------------------------------------------------------------------

template <>
struct TableMap<Bookmark> {
  using Native = Bookmark;
  using Table = schema::Bookmark;
  static constexpr const char* kName = "Bookmark";
  // The table's id slot fills the native token. The three token lists fill list1, list2 and list3
  // in slot order, and start and end fill value1 and value2.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_ID, &Table::id, &Bookmark::token),
      Field(Table::VT_TITLE, &Table::title, &Bookmark::text1),
      Field(Table::VT_RECORDING_TOKENS, &Table::recording_tokens, &Bookmark::list1),
      Field(Table::VT_GROUPS, &Table::groups, &Bookmark::list2),
      Field(Table::VT_USERS, &Table::users, &Bookmark::list3),
      Field(Table::VT_START, &Table::start, &Bookmark::value1),
      Field(Table::VT_END, &Table::end, &Bookmark::value2),
      Field(Table::VT_MESSAGE, &Table::message, &Bookmark::text2),
  };
};

template <>
struct TableMap<Clip> {
  using Native = Clip;
  using Table = schema::Clip;
  static constexpr const char* kName = "Clip";
  // Unlike Bookmark, the clip's key comes from a token slot. Its two extra numbers, slots 5 and 6,
  // fill value3 and value4 after start and end.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &Clip::token),
      Field(Table::VT_NAME, &Table::name, &Clip::text1),
      Field(Table::VT_RECORDING_TOKENS, &Table::recording_tokens, &Clip::list),
      Field(Table::VT_START, &Table::start, &Clip::value1),
      Field(Table::VT_END, &Table::end, &Clip::value2),
      Field(Table::VT_NUMBER_5, &Table::number_5, &Clip::value3),
      Field(Table::VT_NUMBER_6, &Table::number_6, &Clip::value4),
      Field(Table::VT_TEXT_7, &Table::text_7, &Clip::text2),
  };
};

// ---- IO devices ---------------------------------------------------------------------------------------

template <>
struct TableMap<IOName> {
  using Native = IOName;
  using Table = schema::ServerMessage8128ItemEntry;
  static constexpr const char* kName = "ServerMessage8128ItemEntry";
  // The entry is a number and text pair, slot 0 then slot 1. Each IO keeps a list of these in its
  // names member.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NUMBER_0, &Table::number_0, &IOName::number),
      Field(Table::VT_TEXT_1, &Table::text_1, &IOName::text),
  };
};

// Inputs and outputs are two tables of one shape.
template <class T>
struct IOPortMap {
  using Native = IOPort;
  using Table = T;
  static constexpr const char* kName = "IO port";
  // Both instantiations need these four VT constants and accessors. The state slot fills kind, and
  // the value slot fills flag2.
  static constexpr auto kFields = FieldList{
      Field(T::VT_NUMBER_0, &T::number_0, &IOPort::number),
      Field(T::VT_STATE, &T::state, &IOPort::kind),
      Field(T::VT_FLAG_2, &T::flag_2, &IOPort::flag1),
      Field(T::VT_VALUE, &T::value, &IOPort::flag2),
  };
};

template <>
struct TableMap<IO> {
  using Native = IO;
  using Table = schema::ServerMessage8128Item;
  static constexpr const char* kName = "ServerMessage8128Item";
  // Inputs and outputs both land in IOPort records but arrive as different table types, so each
  // list names its own IOPortMap instantiation through With. Inputs go to ports1 and outputs to
  // ports2.
  static constexpr auto kFields = FieldList{
      Field(Table::VT_NAME, &Table::name, &IO::text),
      Field(Table::VT_LIST_1, &Table::list_1, &IO::names),
      Field(Table::VT_INPUTS, &Table::inputs, With<IOPortMap<schema::ServerMessage8128ItemInput>>(&IO::ports1)),
      Field(Table::VT_OUTPUTS, &Table::outputs, With<IOPortMap<schema::ServerMessage8128ItemOutput>>(&IO::ports2)),
  };
};

}  // namespace tavorin::client
