// The PullMessages command: follows the camera's events through one pull-point subscription for as
// long as the process runs (or until the context's pullStop says so), one pull outstanding at a time,
// renewing the subscription before it lapses.
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "camprobe/commands.hpp"
#include "onvif/event/event_client.hpp"
#include "onvif/schema/date_time.hpp"

namespace camprobe {

namespace {

using std::chrono::steady_clock;

// What every pull asks for: wait up to 5 s for messages, at most 100 of them.
const onvif::Duration kPullTimeout(0, 0, 0, 0, 0, 5);
constexpr int kPullLimit = 100;
const onvif::Duration kRenewTermination(0, 0, 0, 0, 0, 10);
constexpr auto kLoopTurn = std::chrono::milliseconds(100);

// Text of the one way out that the exit-code table leaves open: the reply names no subscription
// to pull from.
constexpr std::string_view kSubscriptionReferenceMissing =
    "CreatePullPointSubscription SubscriptionReference not initialised";

// The steps after the subscription's request, each named as its failure: reading the granted times,
// the pulls with the printing of what they bring, the renewal's request and reading its times.
constexpr Step kSubscriptionTimes{ExitCode::kSubscriptionTimesInvalid, "CreatePullPointSubscription times not read"};
constexpr Step kPull{ExitCode::kPullMessagesFailed, "PullMessages failed"};
constexpr Step kRenew{ExitCode::kRenewFailed, "Renew failed"};
constexpr Step kRenewTimes{ExitCode::kRenewTimesInvalid, "Renew times not read"};

// TerminationTime minus CurrentTime in whole milliseconds (truncated toward zero); unset when either
// text is absent or not an xs:dateTime.
std::optional<std::int64_t> LifetimeMs(const std::optional<std::string>& current,
                                       const std::optional<std::string>& termination) {
  if (!current || !termination) return std::nullopt;
  const auto from = onvif::GetDateTime(*current);
  const auto to = onvif::GetDateTime(*termination);
  if (!from || !to) return std::nullopt;
  return (*to - *from).total_microseconds() / 1000;
}

// The camera's times give only the length of the lifetime; the deadline lives on the local monotonic
// clock, at 0.9 of that length from now.
// A lifetime beyond what the clock can count (a TerminationTime centuries away) gives the clock's last
// point: no renewal while the program runs.
steady_clock::time_point RenewalDeadline(std::int64_t lifetime_ms) {
  const auto renew_after = std::chrono::milliseconds(static_cast<std::int64_t>(static_cast<double>(lifetime_ms) * 0.9));
  const steady_clock::time_point now = steady_clock::now();
  const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::time_point::max() - now);
  if (renew_after >= room) return steady_clock::time_point::max();
  return now + std::chrono::duration_cast<steady_clock::duration>(renew_after);
}

}  // namespace

int RunPullMessages(const Context& context) {
  const auto subscription =
      context.event.CreatePullPointSubscriptionFuture(std::nullopt, std::nullopt, std::nullopt).get();
  if (!subscription.message.empty()) {
    return Exit(ExitCode::kCreatePullPointSubscriptionFailed, subscription.message);
  }
  context.step = kSubscriptionTimes;
  if (!subscription.CurrentTime || !subscription.TerminationTime) {
    return Exit(ExitCode::kSubscriptionTimesInvalid, kSubscriptionTimesMissing);
  }
  const auto lifetime_ms = LifetimeMs(subscription.CurrentTime, subscription.TerminationTime);
  if (!lifetime_ms) return Exit(ExitCode::kSubscriptionTimesInvalid, kSubscriptionTimesNotDateTimes);
  if (!subscription.SubscriptionReference) {
    return Exit(ExitCode::kSubscriptionTimesInvalid, kSubscriptionReferenceMissing);
  }
  auto deadline = RenewalDeadline(*lifetime_ms);
  context.step = kPull;

  // Every pull and renewal goes to the reference of the subscription reply; it never changes.
  const auto& reference = *subscription.SubscriptionReference;
  const auto pull = [&] {
    return context.event.PullMessagesFuture(reference.ReferenceParameters.children, reference.Address, kPullTimeout,
                                            kPullLimit);
  };
  auto pending = pull();
  for (;;) {
    if (context.pullStop && context.pullStop()) return static_cast<int>(ExitCode::kSuccess);
    if (pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      const auto response = pending.get();
      if (!response.message.empty()) {
        // A pull that timed out (at the camera or in the transfer) is simply issued again.
        if (response.message.find("imeout") == std::string::npos) {
          return Exit(ExitCode::kPullMessagesFailed, response.message);
        }
      } else {
        for (const auto& message : response.NotificationMessage) PrintLine(message.ToXml());
      }
      pending = pull();
    }
    if (steady_clock::now() >= deadline) {
      // The outstanding pull carries on meanwhile on the event client's thread.
      context.step = kRenew;
      const auto renewal =
          context.event.RenewFuture(reference.ReferenceParameters.children, reference.Address, kRenewTermination).get();
      if (!renewal.message.empty()) return Exit(ExitCode::kRenewFailed, renewal.message);
      context.step = kRenewTimes;
      const auto renewed_ms = LifetimeMs(renewal.CurrentTime, renewal.TerminationTime);
      if (!renewed_ms) return Exit(ExitCode::kRenewTimesInvalid);
      deadline = RenewalDeadline(*renewed_ms);
      context.step = kPull;
    }
    std::this_thread::sleep_for(kLoopTurn);
  }
}

}  // namespace camprobe
