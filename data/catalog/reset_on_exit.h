#pragma once

#include <memory>

namespace vavazav::data::catalog {

// Drops a working reference however the operation that set it ends (a return or an exception),
// so that no half-built object stays reachable through it.
template <typename T>
class ResetOnExit {
 public:
  explicit ResetOnExit(std::shared_ptr<T>& ref) : ref_(ref) {}
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;
  ~ResetOnExit() { ref_.reset(); }

 private:
  std::shared_ptr<T>& ref_;
};

}  // namespace vavazav::data::catalog
