// The order of Client's virtual operations, which is part of its interface: the destructor, Connect,
// Destroy, then every notification and hook in the order of notifications.def, each in the next slot of
// the virtual table. Read through the Itanium C++ ABI's pointer-to-member representation (g++ on Linux):
// a pointer to a virtual function holds 1 plus the byte offset of its slot.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/connection/client.hpp"

namespace tavorin::client {
namespace {

template <class Member>
std::ptrdiff_t Slot(Member member) {
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "an Itanium pointer to member function");
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof(words));
  EXPECT_EQ(words[1], 0) << "no adjustment: the function belongs to the primary virtual table";
  if ((words[0] & 1) == 0) return -1;  // not virtual
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(ClientInterface, VirtualOperationsKeepTheirDeclarationOrder) {
  // Slots 0 and 1: the complete and the deleting destructor.
  EXPECT_EQ(Slot(&Client::Connect), 2);
  EXPECT_EQ(Slot(&Client::Destroy), 3);
  struct Entry {
    const char* name;
    std::ptrdiff_t slot;
  };
  const std::vector<Entry> rows = {
#define TAVORIN_NOTIFICATION(Name, ...) {#Name, Slot(&Client::Name)},
#define TAVORIN_NOTIFICATION_HOOK(Name, ...) {#Name, Slot(&Client::Name)},
#include "client/notifications/notifications.def"
  };
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].slot, static_cast<std::ptrdiff_t>(4 + i)) << rows[i].name;
}

}  // namespace
}  // namespace tavorin::client
