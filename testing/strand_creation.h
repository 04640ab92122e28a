#pragma once
// Recognises, by their sizes, the allocations of a Boost.Asio (1.81) strand's creation that it cannot
// survive failing, for the sweeps that make allocations fail in turn (failing_new's SpareFromFailure,
// spared_strand_creation.c in front of failing_malloc.c). C and C++; plain constants, no state.
//
// strand_executor_service::create_implementation makes `new strand_impl`, then the shared pointer's count,
// then (the first time its slot of the service's pool is used) a mutex; the strand's `service_` is set
// only after all three. When the count or the mutex cannot be made, the half-made strand is destroyed,
// and its destructor locks a mutex of the service it reads from the unset `service_`: the process dies
// (SIGSEGV). Nothing outside Boost.Asio runs in between, so these two are let pass.
#include <stdbool.h>
#include <stddef.h>

// x86-64, libstdc++; checked against the types themselves below when compiled as C++.
#define TAVORIN_STRAND_IMPL_SIZE 72
#define TAVORIN_STRAND_COUNT_SIZE 24
#define TAVORIN_STRAND_MUTEX_SIZE 40

// `size` is the allocation being made; `previous` and `before_previous` the two made before it on the
// same thread.
static inline bool InStrandCreation(size_t size, size_t previous, size_t before_previous) {
  return (previous == TAVORIN_STRAND_IMPL_SIZE && size == TAVORIN_STRAND_COUNT_SIZE) ||
         (before_previous == TAVORIN_STRAND_IMPL_SIZE && previous == TAVORIN_STRAND_COUNT_SIZE &&
          size == TAVORIN_STRAND_MUTEX_SIZE);
}

#ifdef __cplusplus
#include <boost/asio/detail/mutex.hpp>
#include <boost/asio/detail/strand_executor_service.hpp>

#include <memory>

static_assert(sizeof(boost::asio::detail::strand_executor_service::strand_impl) == TAVORIN_STRAND_IMPL_SIZE);
static_assert(
    sizeof(std::_Sp_counted_ptr<boost::asio::detail::strand_executor_service::strand_impl*, __gnu_cxx::_S_atomic>) ==
    TAVORIN_STRAND_COUNT_SIZE);
static_assert(sizeof(boost::asio::detail::mutex) == TAVORIN_STRAND_MUTEX_SIZE);
#endif
