#pragma once
// The error of a data file that cannot be used: names the file, the object and the field.
#include <stdexcept>
#include <string>

namespace horde {

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace horde
