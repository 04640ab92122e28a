#pragma once
// Record maps of users, groups, ONVIF users and user devices (see client/model/records.hpp for the rules).
// Declarations only; any thread.
#include "client/model/elements.hpp"
#include "client/model/table_map.hpp"
#include "users_generated.h"

namespace tavorin::client {

// Group, GroupAdded and GroupChanged share ids and names. The twelve flags after the second text fill
// fields 15, 13, 10, 2, 3, 12, 6, 11, 7, 8, 9 and 4; the eight after the list fields 16 to 23.
template <class T, Presence kListPresence>
constexpr auto GroupFields() {
  return FieldList{
      Field(T::VT_TOKEN, &T::token, &Group::token),      Field(T::VT_NAME, &T::name, &Group::name, kRequired),
      Field(T::VT_FLAG_2, &T::flag_2, &Group::flag4),    Field(T::VT_FLAG_3, &T::flag_3, &Group::flag5),
      Field(T::VT_FLAG_4, &T::flag_4, &Group::flag12),   Field(T::VT_LIST_5, &T::list_5, &Group::list, kListPresence),
      Field(T::VT_FLAG_6, &T::flag_6, &Group::flag7),    Field(T::VT_FLAG_7, &T::flag_7, &Group::flag9),
      Field(T::VT_FLAG_8, &T::flag_8, &Group::flag10),   Field(T::VT_FLAG_9, &T::flag_9, &Group::flag11),
      Field(T::VT_FLAG_10, &T::flag_10, &Group::flag3),  Field(T::VT_FLAG_11, &T::flag_11, &Group::flag8),
      Field(T::VT_FLAG_12, &T::flag_12, &Group::flag6),  Field(T::VT_FLAG_13, &T::flag_13, &Group::flag2),
      Field(T::VT_TEXT_14, &T::text_14, &Group::text2),  Field(T::VT_FLAG_15, &T::flag_15, &Group::flag1),
      Field(T::VT_FLAG_16, &T::flag_16, &Group::flag13), Field(T::VT_FLAG_17, &T::flag_17, &Group::flag14),
      Field(T::VT_FLAG_18, &T::flag_18, &Group::flag15), Field(T::VT_FLAG_19, &T::flag_19, &Group::flag16),
      Field(T::VT_FLAG_20, &T::flag_20, &Group::flag17), Field(T::VT_FLAG_21, &T::flag_21, &Group::flag18),
      Field(T::VT_FLAG_22, &T::flag_22, &Group::flag19), Field(T::VT_FLAG_23, &T::flag_23, &Group::flag20),
  };
}

// A list element needs its name and list; a pushed group only its name.
template <>
struct TableMap<Group> {
  using Native = Group;
  using Table = schema::Group;
  static constexpr const char* kName = "Group";
  static constexpr auto kFields = GroupFields<Table, kRequired>();
};
struct GroupAddedMap {
  using Native = Group;
  using Table = schema::GroupAdded;
  static constexpr const char* kName = "GroupAdded";
  static constexpr auto kFields = GroupFields<Table, Presence::kOptional>();
};
struct GroupChangedMap {
  using Native = Group;
  using Table = schema::GroupChanged;
  static constexpr const char* kName = "GroupChanged";
  static constexpr auto kFields = GroupFields<Table, Presence::kOptional>();
};

template <class T, Presence kNamePresence>
constexpr auto OnvifUserFields() {
  return FieldList{
      Field(T::VT_TOKEN, &T::token, &OnvifUser::token),
      Field(T::VT_NAME, &T::name, &OnvifUser::username, kNamePresence),
      Field(T::VT_USER_LEVEL, &T::user_level, &OnvifUser::userlevel),
  };
}

// A list element needs a name and a token other than 0.
template <>
struct TableMap<OnvifUser> {
  using Native = OnvifUser;
  using Table = schema::OnvifUser;
  static constexpr const char* kName = "OnvifUser";
  static constexpr auto kFields = OnvifUserFields<Table, kRequired>();
  static bool Valid(const OnvifUser& user) { return user.token != 0; }
};
struct OnvifUserAddedMap {
  using Native = OnvifUser;
  using Table = schema::OnvifUserAdded;
  static constexpr const char* kName = "OnvifUserAdded";
  static constexpr auto kFields = OnvifUserFields<Table, kRequired>();
};
// A change may leave the name out; the caller tells that from the table.
struct OnvifUserChangedMap {
  using Native = OnvifUser;
  using Table = schema::OnvifUserChanged;
  static constexpr const char* kName = "OnvifUserChanged";
  static constexpr auto kFields = OnvifUserFields<Table, Presence::kOptional>();
};

template <>
struct TableMap<User> {
  using Native = User;
  using Table = schema::User;
  static constexpr const char* kName = "User";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &User::token),
      Field(Table::VT_NAME, &Table::name, &User::username, kRequired),
      Field(Table::VT_NUMBER_2, &Table::number_2, &User::group),
      Field(Table::VT_NUMBERS_3, &Table::numbers_3, &User::list),
  };
};
// text_2 is not read.
struct UserAddedMap {
  using Native = User;
  using Table = schema::UserAdded;
  static constexpr const char* kName = "UserAdded";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &User::token),
      Field(Table::VT_NAME, &Table::name, &User::username, kRequired),
      Field(Table::VT_NUMBER_3, &Table::number_3, &User::group),
      Field(Table::VT_NUMBERS_4, &Table::numbers_4, &User::list),
  };
};
// The name does not change through this body; it reads empty.
struct UserChangedMap {
  using Native = User;
  using Table = schema::UserChanged;
  static constexpr const char* kName = "UserChanged";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &User::token),
      Field(Table::VT_NUMBER_1, &Table::number_1, &User::group),
      Field(Table::VT_NUMBERS_2, &Table::numbers_2, &User::list),
  };
};

template <>
struct TableMap<UserDevice> {
  using Native = UserDevice;
  using Table = schema::UserDevice;
  static constexpr const char* kName = "UserDevice";
  static constexpr auto kFields = FieldList{
      Field(Table::VT_TOKEN, &Table::token, &UserDevice::token),
      Field(Table::VT_TEXT_1, &Table::text_1, &UserDevice::text1),
      Field(Table::VT_TEXT_2, &Table::text_2, &UserDevice::text2),
      Field(Table::VT_NUMBER_3, &Table::number_3, &UserDevice::value),
  };
};

// The three device messages carry the whole device in field 0; a body without it is dropped.
template <class T>
struct UserDeviceMessageMap {
  using Native = UserDevice;
  using Table = T;
  static constexpr const char* kName = "UserDevice message";
  static constexpr auto kFields = FieldList{Field(T::VT_USER_DEVICE, &T::user_device, kWhole, kRequired)};
};
using UserDeviceAddedMap = UserDeviceMessageMap<schema::UserDeviceAdded>;
using UserDeviceChangedMap = UserDeviceMessageMap<schema::UserDeviceChanged>;
using UserDeviceRemovedMap = UserDeviceMessageMap<schema::UserDeviceRemoved>;

}  // namespace tavorin::client
