#pragma once
// What decoding one message body may hold. The dispatcher opens a DecodeBudget around the decoding of a
// reply or a pushed message; while it is open, the table-map engine charges it the bytes of every record,
// text and list that it fills, and past the budget the decoding ends by throwing DecodeBudget::Exceeded,
// which the dispatcher catches and turns into the request's failure. The body's count of tables bounds
// nothing, as every element of a list may name the same table: the budget is what keeps the decoded
// values linear in the body's size. A compressed frame has a budget of its own around its body's: the
// inflated bytes are charged to it first, and every charge of the body's decoding counts against both,
// so what the frame makes the client hold stays linear in the bytes received, however well they
// inflate. Thread-confined: a budget belongs to the thread that opened it.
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
// The budget of a frame whose body arrived compressed in n bytes, inflated bytes included:
// kDecodedBytesPerBodyByte * n + kCompressedFrameBase. The base holds the largest inflated body (32 MiB)
// and as much again of decoded values, so a body that compresses well still decodes.
inline constexpr std::size_t kCompressedFrameBase = std::size_t{64} * 1024 * 1024;

class DecodeBudget {
 public:
  // Thrown by Charge past a budget open on the thread; names that budget. Never leaves the dispatcher.
  class Exceeded : public std::exception {
   public:
    Exceeded(std::size_t limit, std::uint64_t body_bytes, bool compressed)
        : limit(limit), body_bytes(body_bytes), compressed(compressed) {}
    const char* what() const noexcept override { return "decoded values exceed the body's budget"; }
    std::size_t limit;
    std::uint64_t body_bytes;  // the body's bytes, or for a compressed frame the bytes received
    bool compressed;
  };

  // Opens the budget of a body of `body_bytes` on this thread, within any budget already open there.
  explicit DecodeBudget(std::uint64_t body_bytes) : DecodeBudget(LimitFor(body_bytes), body_bytes, false) {}
  // Opens the budget of a frame whose body arrived compressed in `received_bytes`.
  struct CompressedFrame {};
  DecodeBudget(CompressedFrame, std::uint64_t received_bytes)
      : DecodeBudget(CompressedLimitFor(received_bytes), received_bytes, true) {}
  ~DecodeBudget() { current_ = outer_; }
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Counts `count` items of `size` bytes against every budget open on this thread (nothing without
  // one); throws Exceeded, charging none, when they do not fit one of them.
  static void Charge(std::size_t count, std::size_t size = 1) {
    for (const DecodeBudget* budget = current_; budget != nullptr; budget = budget->outer_) {
      if (size != 0 && count > budget->left_ / size)
        throw Exceeded(budget->limit_, budget->body_bytes_, budget->compressed_);
    }
    for (DecodeBudget* budget = current_; budget != nullptr; budget = budget->outer_) budget->left_ -= count * size;
  }

  // The budget of a body of `body_bytes`.
  static constexpr std::size_t LimitFor(std::uint64_t body_bytes) { return Linear(body_bytes, kDecodedBytesBase); }
  // The budget of a frame whose body arrived compressed in `received_bytes`.
  static constexpr std::size_t CompressedLimitFor(std::uint64_t received_bytes) {
    return Linear(received_bytes, kCompressedFrameBase);
  }

  // The failure text of a decoding that passed the budget `exceeded` names; `what` names the body.
  static std::string FailureText(std::string_view what, const Exceeded& exceeded) {
    return std::string(what) + " decodes to more than " + std::to_string(exceeded.limit) +
           (exceeded.compressed ? " bytes with its inflated body, the limit for a body received compressed in "
                                : " bytes, the limit for a body of ") +
           std::to_string(exceeded.body_bytes) + " bytes";
  }

 private:
  DecodeBudget(std::size_t limit, std::uint64_t body_bytes, bool compressed)
      : limit_(limit), left_(limit), body_bytes_(body_bytes), compressed_(compressed), outer_(current_) {
    current_ = this;
  }
  static constexpr std::size_t Linear(std::uint64_t bytes, std::size_t base) {
    return bytes > (SIZE_MAX - base) / kDecodedBytesPerBodyByte
               ? SIZE_MAX
               : static_cast<std::size_t>(bytes) * kDecodedBytesPerBodyByte + base;
  }

  static constinit inline thread_local DecodeBudget* current_ = nullptr;
  std::size_t limit_;
  std::size_t left_;
  std::uint64_t body_bytes_;
  bool compressed_;
  DecodeBudget* outer_;
};

}  // namespace tavorin::client
