#pragma once

#include "model/Changes.hpp"

namespace kestrun::domain {

// Where the domain announces every change once it is stored. The gateway listens and decides who hears of
// it; the domain never knows about connections or frames.
class ChangeSink {
  public:
    virtual ~ChangeSink() = default;
    // Called on the thread that made the change, after it is stored. Must not throw.
    virtual void publish(const model::Change& change) = 0;
};

}  // namespace kestrun::domain
