#pragma once
// Decimal digits of an int, most significant first. Pure function; any thread.
#include <vector>

namespace utility {

// 0 gives {0}; a negative number gives negative digits (-12 gives {-1, -2}), each the remainder of
// truncating division by 10.
inline std::vector<int> GetDigits(int number) {
  std::vector<int> digits;
  do {
    digits.insert(digits.begin(), number % 10);
    number /= 10;
  } while (number != 0);
  return digits;
}

}  // namespace utility
