#pragma once
// A growable contiguous vector whose capacity follows a decaying peak of its size, so a buffer that once
// held a burst gives the memory back after a run of small contents without shrinking on every clear.
// Its blocks come from `Allocator`, also the smaller one it moves into when it shrinks.
#include <memory>
#include <vector>

namespace utility {

template <typename T, typename Allocator = std::allocator<T>>
class ElasticVector {
  using Vector = std::vector<T, Allocator>;

 public:
  using value_type = T;
  using iterator = typename Vector::iterator;
  using const_iterator = typename Vector::const_iterator;
  using size_type = typename Vector::size_type;

  explicit ElasticVector(double decay_factor) : decay_factor_(decay_factor) {}

  // Inserts [first, last) before position, shrinking the buffer first when its capacity has outgrown the
  // decayed peak; returns an iterator to the first inserted element. As with std::vector, the range must
  // not point into this vector (a shrink would free it before it is copied).
  template <typename InputIt>
  iterator Insert(const_iterator position, InputIt first, InputIt last);

  // The standard vector operations.
  iterator erase(const_iterator first, const_iterator last) { return elements_.erase(first, last); }
  void reserve(size_type n) { elements_.reserve(n); }
  size_type size() const noexcept { return elements_.size(); }
  size_type capacity() const noexcept { return elements_.capacity(); }
  bool empty() const noexcept { return elements_.empty(); }
  T* data() noexcept { return elements_.data(); }
  const T* data() const noexcept { return elements_.data(); }
  void clear() noexcept { elements_.clear(); }
  iterator begin() noexcept { return elements_.begin(); }
  iterator end() noexcept { return elements_.end(); }
  const_iterator begin() const noexcept { return elements_.begin(); }
  const_iterator end() const noexcept { return elements_.end(); }
  const_iterator cbegin() const noexcept { return elements_.cbegin(); }
  const_iterator cend() const noexcept { return elements_.cend(); }
  T& operator[](size_type i) noexcept { return elements_[i]; }
  const T& operator[](size_type i) const noexcept { return elements_[i]; }

  double SmoothedSize() const noexcept { return smoothed_size_; }

 private:
  Vector elements_;
  double decay_factor_;
  double smoothed_size_ = 0.0;
};

}  // namespace utility

#include "utility/elastic_vector_impl.hpp"
