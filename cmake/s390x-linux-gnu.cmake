# Cross build for IBM Z (s390x, big-endian), run under qemu-s390x: make test-cross.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VELMORAS_TRIPLET s390x-linux-gnu)
set(VELMORAS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
