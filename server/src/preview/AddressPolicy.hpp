#pragma once

#include <vector>

#include "preview/IpAddress.hpp"

namespace kestrun::preview {

// Decides which addresses link previews may connect to: public ones, and the ranges an operator admitted
// explicitly (a test or LAN setting).
class AddressPolicy {
  public:
    explicit AddressPolicy(std::vector<AddressRange> admitted = {}) : admitted_(std::move(admitted)) {}

    bool permits(const IpAddress& address) const;

  private:
    bool isAdmitted(const IpAddress& address) const;

    std::vector<AddressRange> admitted_;
};

}  // namespace kestrun::preview
