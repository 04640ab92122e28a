#pragma once
// What decoding one message body may hold. The dispatcher opens a DecodeBudget around the decoding of a
// reply or a pushed message; while it is open, the table-map engine charges it the bytes of every record,
// text and list that it fills, and past the budget the decoding ends by throwing DecodeBudget::Exceeded,
// which the dispatcher catches and turns into the request's failure. The body's count of tables bounds
// nothing, as every element of a list may name the same table: the budget is what keeps the decoded
// values linear in the body's size. Thread-confined: a budget belongs to the thread that opened it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tavorin::client {

// The budget of a body of n bytes: kDecodedBytesPerBodyByte * n + kDecodedBytesBase. An ordinary reply
// decodes to about three times its body's size; the base covers a response's own fixed size.
inline constexpr std::size_t kDecodedBytesPerBodyByte = 8;
inline constexpr std::size_t kDecodedBytesBase = std::size_t{4} * 1024 * 1024;

class DecodeBudget {
 public:
  // Thrown by Charge past the budget. Never leaves the dispatcher.
  class Exceeded : public std::exception {
   public:
    const char* what() const noexcept override { return "decoded values exceed the body's budget"; }
  };

  // Opens the budget of a body of `body_bytes` on this thread; an enclosing one is suspended until this
  // one ends.
  explicit DecodeBudget(std::uint64_t body_bytes) : left_(LimitFor(body_bytes)), outer_(current_) { current_ = this; }
  ~DecodeBudget() { current_ = outer_; }
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Counts `count` items of `size` bytes against the budget open on this thread (nothing without one);
  // throws Exceeded when they do not fit.
  static void Charge(std::size_t count, std::size_t size = 1) {
    DecodeBudget* budget = current_;
    if (budget == nullptr) return;
    if (size != 0 && count > budget->left_ / size) throw Exceeded();
    budget->left_ -= count * size;
  }

  // The budget of a body of `body_bytes`.
  static constexpr std::size_t LimitFor(std::uint64_t body_bytes) {
    return body_bytes > (SIZE_MAX - kDecodedBytesBase) / kDecodedBytesPerBodyByte
               ? SIZE_MAX
               : static_cast<std::size_t>(body_bytes) * kDecodedBytesPerBodyByte + kDecodedBytesBase;
  }

  // The failure text of a body of `body_bytes` whose decoding passed its budget; `what` names the body.
  static std::string FailureText(std::string_view what, std::uint64_t body_bytes) {
    return std::string(what) + " decodes to more than " + std::to_string(LimitFor(body_bytes)) +
           " bytes, the limit for a body of " + std::to_string(body_bytes) + " bytes";
  }

 private:
  static constinit inline thread_local DecodeBudget* current_ = nullptr;
  std::size_t left_;
  DecodeBudget* outer_;
};

}  // namespace tavorin::client
