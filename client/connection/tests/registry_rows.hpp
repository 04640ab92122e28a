#pragma once
// Every registry of the client completes its futures and callbacks when the client is torn down. The
// registries are spread over the registry_rows_test_<n>.cpp units by their row, so that no unit
// instantiates the futures and callbacks of every response type.
#include <future>
#include <memory>
#include <vector>

#include "client/connection/tests/registry_fixture.hpp"
#include "client/requests/operations.hpp"

namespace tavorin::client::registry_tests {

inline constexpr std::size_t kRowUnits = 3;

// Owner is a template parameter so that everything the rows of other units name stays uninstantiated.
template <std::size_t Unit, class Owner>
void CancelEveryRegistryOfTheUnit(Owner& owner) {
  auto& regs = owner.registries_;
  std::vector<const char*> names;
  std::vector<std::future<Error>> futures;
  std::vector<std::unique_ptr<Outcome>> outcomes;
  const auto add = [&](const char* name, auto& registry) {
    using X = typename std::decay_t<decltype(registry)>::Response;
    names.push_back(name);
    auto future = registry.AddFuture(regs.NextSequence());
    futures.push_back(std::async(std::launch::deferred, [f = std::move(future)]() mutable { return f.get().error; }));
    outcomes.push_back(std::make_unique<Outcome>());
    registry.AddCallback(regs.NextSequence(), Record<X>(*outcomes.back()));
  };
#define TAVORIN_OPERATION(Operation, ...)                                 \
  if constexpr (RowNumber(OperationRow::Operation) % kRowUnits == Unit) { \
    add(#Operation, regs.registry##Operation##_);                         \
  }
#include "client/requests/operations.def"
  ASSERT_FALSE(names.empty());
  owner.Destroy();
  EXPECT_FALSE(regs.AnyPending());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(futures[i].get(), Error(10, "Operation cancelled")) << names[i];
    EXPECT_EQ(outcomes[i]->calls, 1) << names[i];
    EXPECT_EQ(outcomes[i]->error, Error(10, "Operation cancelled")) << names[i];
  }
}

}  // namespace tavorin::client::registry_tests

#define TAVORIN_REGISTRY_ROWS_UNIT(Unit)                                                \
  namespace tavorin::client::registry_tests {                                           \
  static_assert(Unit < kRowUnits);                                                      \
  TEST_F(RegistryTest, EveryRegistryCompletesFuturesAndCallbacksOnCancellation##Unit) { \
    CancelEveryRegistryOfTheUnit<Unit>(*owner_);                                        \
  }                                                                                     \
  }
