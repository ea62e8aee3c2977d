/*
 * Keeps one count per address under the mutex and hands out move-only slots that each stand for
 * one unit of it. take and takeBeyond raise the count; release, which the destructor also runs,
 * lowers it through giveBack. Moving nulls the source's pointer, so a unit is given back once.
 */
#include "ops/AddressQuota.hpp"

#include <utility>

namespace kestrun::ops {

AddressQuota::Slot::Slot(Slot&& other) noexcept
    : quota_(std::exchange(other.quota_, nullptr)), address_(std::move(other.address_)) {}

AddressQuota::Slot& AddressQuota::Slot::operator=(Slot&& other) noexcept {
    if (this != &other) {
        // Gives back under the old address, so this comes before address_ is overwritten.
        release();
        quota_ = std::exchange(other.quota_, nullptr);
        address_ = std::move(other.address_);
    }
    return *this;
}

AddressQuota::Slot::~Slot() { release(); }

void AddressQuota::Slot::release() {
    if (auto* quota = std::exchange(quota_, nullptr)) quota->giveBack(address_);
}

AddressQuota::AddressQuota(std::size_t perAddress) : perAddress_(perAddress) {}

AddressQuota::Slot AddressQuota::take(const std::string& address) {
    std::lock_guard lock(mutex_);
    // A new entry starts at 0 and a refusal needs a count of at least 1, so refusing leaves no
    // zero entry behind.
    std::size_t& count = held_[address];
    if (perAddress_ > 0 && count >= perAddress_) return {};
    ++count;
    return Slot(this, address);
}

AddressQuota::Slot AddressQuota::takeBeyond(const std::string& address) {
    std::lock_guard lock(mutex_);
    ++held_[address];
    return Slot(this, address);
}

std::size_t AddressQuota::held(const std::string& address) const {
    std::lock_guard lock(mutex_);
    auto it = held_.find(address);
    return it == held_.end() ? 0 : it->second;
}

void AddressQuota::giveBack(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = held_.find(address);
    if (it != held_.end() && --it->second == 0) held_.erase(it);
}

}  // namespace kestrun::ops
