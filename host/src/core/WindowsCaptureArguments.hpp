#pragma once

#include <string>
#include <vector>

#include "core/ScreenshareArguments.hpp"

namespace kestrun::host {

/// The arguments of the Windows pipeline runner (gst-launch-1.0.exe) after the defaults of
/// `start_screenshare`: Direct3D 11 screen or window capture with the pointer, Media Foundation H.264 with
/// low latency at a constant bit rate, WASAPI loopback as Opus, both into the WHIP sink named "whip". Each
/// entry is passed as one argument, whatever characters it holds.
std::vector<std::string> windowsCaptureArguments(const ScreenshareArguments& arguments);

}  // namespace kestrun::host
