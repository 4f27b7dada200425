# Cross build for 64-bit POWER, little-endian (ppc64el), run under qemu-ppc64le: make test-cross.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(VELMORAS_TRIPLET powerpc64le-linux-gnu)
set(VELMORAS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
# The target's default long double is a pair of binary64 values; the tests hold an Extended in a long
# double, which needs binary128: the IEEE long double ABI (its note on the changed ABI silenced).
# Debian's C library and test libraries for the target are marked as built for the other long
# double, which the linker refuses unless told that the mix is meant: no long double crosses into
# them but through MPFR's long double calls, which the tests take to MPFR's binary128 ones.
string(APPEND CMAKE_CXX_FLAGS_INIT " -mabi=ieeelongdouble -Wno-psabi")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--no-warn-mismatch")
set(VELMORAS_MPFR_LONG_DOUBLE_BY_BINARY128 ON)
