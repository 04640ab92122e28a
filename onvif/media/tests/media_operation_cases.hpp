#pragma once
// The rows of the media client's table-driven tests: one OperationCase per row of operations.def.
// They are built in three units by payload shape (media_operation_cases_*.cpp, see
// media_operation_rows.hpp), as each row instantiates the future and callback machinery of its own
// response type; here they are seen without any response type. Test thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "onvif/media/media_client_class.hpp"

namespace onvif::media {

// The future of one request, polled without knowing its response type.
class PendingFuture {
 public:
  virtual ~PendingFuture() = default;
  // The message and payload count once the future is ready.
  virtual std::optional<std::pair<std::string, int>> Poll() = 0;
};

// The case hooks are plain function pointers (the lambdas capture nothing), so that each row
// instantiates only what its own response type needs.
struct OperationCase {
  std::string name;
  std::string body;
  std::string children;
  int expected;  // payload values a reply with `children` gives; -1 without payload
  // The future style.
  std::unique_ptr<PendingFuture> (*future)(MediaClient&);
  void (*callback)(MediaClient&, std::function<void(const std::string&, int)>);
  void (*fireAndForget)(MediaClient&);
};

// The rows by payload shape, each in table order.
std::vector<OperationCase> OperationsWithoutPayload();
std::vector<OperationCase> OperationsWithOneValue();
std::vector<OperationCase> OperationsWithList();

}  // namespace onvif::media
