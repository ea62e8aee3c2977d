#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kestrun::ops {

// Counts what each client address holds at once (here: connections that have not signed in) against a
// bound, so that one address cannot take what everyone else needs. A slot is returned when its holder lets
// go of it. Thread-safe; slots may outlive the quota's users but not the quota itself.
class AddressQuota {
  public:
    class Slot {
      public:
        Slot() = default;
        Slot(Slot&& other) noexcept;
        Slot& operator=(Slot&& other) noexcept;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();

        explicit operator bool() const { return quota_ != nullptr; }
        // Gives the slot back at once instead of when it is destroyed.
        void release();

      private:
        friend class AddressQuota;
        Slot(AddressQuota* quota, std::string address) : quota_(quota), address_(std::move(address)) {}
        AddressQuota* quota_ = nullptr;
        std::string address_;
    };

    // `perAddress` 0: no bound, every slot is granted (and counted).
    explicit AddressQuota(std::size_t perAddress);

    // A slot for `address`, or an empty one when the address holds `perAddress` already.
    Slot take(const std::string& address);
    // A slot for `address` even beyond the bound: for one that takes the place of a holder about to let go.
    Slot takeBeyond(const std::string& address);
    // What `address` holds now.
    std::size_t held(const std::string& address) const;
    std::size_t perAddress() const { return perAddress_; }

  private:
    void giveBack(const std::string& address);

    std::size_t perAddress_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> held_;  // only addresses that hold something
};

}  // namespace kestrun::ops
