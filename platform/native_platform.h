// The machine the program runs on, as the build chose it: one platform for each system, in files of
// its own (posix_platform, windows_platform), each defining RunOnNativePlatform.
#pragma once

#include "platform/platform.h"

namespace velmoras {

// Makes the real platform on the stack (no memory is asked for: a run started with almost none still
// reports it) and gives it to run, whose result is returned; setUpArithmetic puts the extended
// arithmetic's settings in force.
int RunOnNativePlatform(bool (*setUpArithmetic)(), int (*run)(Platform& platform));

}  // namespace velmoras
