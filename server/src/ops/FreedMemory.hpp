#pragma once

// Memory that connections held goes back to the system once they are gone. A client that falls behind makes
// the server hold large frames for a while; without these settings the allocator keeps the freed space in
// per-thread arenas for good, and a few minutes of such clients leave the process gigabytes larger.
namespace kestrun::ops {

// Before any thread starts: frames from 256 KiB up get pages of their own, returned when freed, instead of
// the allocator raising that threshold after each one. The number of arenas stays as it is: two of them
// cost a fifth of the gateway's fan-out rate, and trimming gives back what the many arenas keep.
void tuneAllocator();

// Hands free pages at the ends and in the middle of the arenas back to the system.
void returnFreedMemory();

}  // namespace kestrun::ops
