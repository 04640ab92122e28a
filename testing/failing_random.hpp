#pragma once
// OpenSSL's random generator made to fail, for the tests of what its callers do then: while a
// FailingRandom lives, every use of the generator in the process (RAND_bytes, and TLS's own) goes
// through it. It passes each call on to OpenSSL's generator until Fail(); from then on every call fails
// and queues the error OpenSSL queues when it has no memory for its generator. One at a time; made and
// destroyed on the test's thread, Fail() from any thread.
namespace testing_support {

class FailingRandom {
 public:
  FailingRandom();
  ~FailingRandom();
  FailingRandom(const FailingRandom&) = delete;
  FailingRandom& operator=(const FailingRandom&) = delete;

  // `queue_error` false: the calls fail without an error in OpenSSL's queue.
  void Fail(bool queue_error = true);
};

}  // namespace testing_support
