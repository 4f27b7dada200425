// The program's entry point: the routine run on the real machine. No arguments are read.
#include "app/section.h"
#include "lifecycle/run.h"
#include "numeric/x87.h"
#include "platform/posix_platform.h"

int main() {
  velmoras::PosixPlatform platform(velmoras::SetUpExtendedArithmetic);
  return velmoras::RunProgram(platform, velmoras::RunSection);
}
