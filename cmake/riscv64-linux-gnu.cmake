# Cross build for 64-bit RISC-V (riscv64), run under qemu-riscv64: make test-cross. The target has
# no packages of the test libraries: the program and the Power digest alone are built
# (tools/test-cross.sh).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(VELMORAS_TRIPLET riscv64-linux-gnu)
set(VELMORAS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
