#pragma once

namespace kestrun::store {

// Orders rows written one after another (messages of a channel, posts of a forum): microseconds since the
// epoch, strictly rising within the process, so writes of one millisecond stay apart.
long long nextSequence();

}  // namespace kestrun::store
