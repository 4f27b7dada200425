# Cross build for 64-bit MIPS, little-endian (mips64el, the n64 ABI), run under qemu-mips64el:
# make test-cross.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(VELMORAS_TRIPLET mips64el-linux-gnuabi64)
# qemu's default CPU for this target (5KEf) takes no write to the floating-point control and status
# register: a flag once raised cannot be cleared, nor the rounding mode set, where the MIPS64
# architecture has them writable. Its generic MIPS64 Release 2 CPU (Debian's baseline) writes them.
# The C library's loader, which a static program's iconv needs for its conversion modules, is in
# lib64 of Debian's cross C library, where the program does not look for it.
set(VELMORAS_QEMU qemu-mips64el -cpu MIPS64R2-generic -E LD_LIBRARY_PATH=/lib64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
