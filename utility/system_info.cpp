#include "utility/system_info.hpp"

#include <chrono>
#include <thread>

namespace utility {

void Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace utility
