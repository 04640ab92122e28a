#pragma once
// A growable contiguous vector whose capacity follows a decaying peak of its size, so a buffer that once
// held a burst gives the memory back after a run of small contents without shrinking on every clear.
#include <vector>

namespace utility {

template <typename T>
class ElasticVector {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;
  using size_type = typename std::vector<T>::size_type;

  explicit ElasticVector(double decay_factor);

  // Inserts [first, last) before position, shrinking the buffer first when its capacity has outgrown the
  // decayed peak; returns an iterator to the first inserted element. As with std::vector, the range must
  // not point into this vector (a shrink would free it before it is copied).
  template <typename InputIt>
  iterator Insert(const_iterator position, InputIt first, InputIt last);

  // The standard vector operations.
  iterator erase(const_iterator first, const_iterator last);
  void reserve(size_type n);
  size_type size() const noexcept;
  size_type capacity() const noexcept;
  bool empty() const noexcept;
  T* data() noexcept;
  const T* data() const noexcept;
  void clear() noexcept;
  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  const_iterator cbegin() const noexcept;
  const_iterator cend() const noexcept;
  T& operator[](size_type i) noexcept;
  const T& operator[](size_type i) const noexcept;

  double SmoothedSize() const noexcept;

 private:
  std::vector<T> elements_;
  double decay_factor_;
  double smoothed_size_ = 0.0;
};

}  // namespace utility

#include "utility/elastic_vector_impl.hpp"
