#pragma once
// Template bodies of utility::ElasticVector; included at the end of elastic_vector.hpp.
#include <cstdint>
#include <iterator>
#include <utility>

namespace utility {

template <typename T, typename Allocator>
template <typename InputIt>
typename ElasticVector<T, Allocator>::iterator ElasticVector<T, Allocator>::Insert(const_iterator position,
                                                                                   InputIt first, InputIt last) {
  // The element count is needed before inserting, so the range is walked twice.
  static_assert(std::forward_iterator<InputIt>, "ElasticVector::Insert needs a forward iterator range");
  constexpr size_type kMinimumCapacity = 16;

  const size_type new_size = elements_.size() + static_cast<size_type>(std::distance(first, last));
  if (static_cast<double>(new_size) >= smoothed_size_) {
    smoothed_size_ = static_cast<double>(new_size);
  } else {
    smoothed_size_ *= decay_factor_;
    const size_type capacity = elements_.capacity();
    if (capacity > kMinimumCapacity && static_cast<double>(capacity) > 2.0 * smoothed_size_) {
      size_type target = static_cast<size_type>(static_cast<std::uint64_t>(1.5 * smoothed_size_));
      if (target < new_size) target = new_size;
      if (target < kMinimumCapacity) target = kMinimumCapacity;
      if (target < capacity) {
        // Move into an exactly sized buffer and keep the insertion point at the same offset.
        const auto offset = position - elements_.cbegin();
        Vector smaller(elements_.get_allocator());
        smaller.reserve(target);
        smaller.insert(smaller.end(), std::make_move_iterator(elements_.begin()),
                       std::make_move_iterator(elements_.end()));
        elements_.swap(smaller);
        position = elements_.cbegin() + offset;
      }
    }
  }
  return elements_.insert(position, first, last);
}

}  // namespace utility
