# Cross build for 64-bit ARM (aarch64), run under qemu-aarch64: make test-cross.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VELMORAS_TRIPLET aarch64-linux-gnu)
set(VELMORAS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
