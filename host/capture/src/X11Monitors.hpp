#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "CapturePipeline.hpp"

namespace kestrun::capture {

/// The X11 display's monitors in XRandR's order (the primary one is not moved to the front), or why they
/// could not be read.
std::variant<std::vector<ScreenArea>, std::string> x11Monitors();

/// Empty when window `id` exists and is shown; otherwise why it cannot be captured.
std::string x11WindowProblem(std::uint64_t id);

}  // namespace kestrun::capture
