// The machine the program runs on, as the build chose it: one platform for each system, in files of
// its own (posix_platform, windows_platform), each defining MakeNativePlatform.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace velmoras {

// The real platform; setUpArithmetic puts the extended arithmetic's settings in force.
std::unique_ptr<Platform> MakeNativePlatform(bool (*setUpArithmetic)());

}  // namespace velmoras
