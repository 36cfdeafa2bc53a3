#pragma once

#include <stdexcept>

namespace drelix::host {

// Every refusal of the host application travels as this exception: its
// message is meant for the person at the command line, as it stands.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace drelix::host
