# What the toolchain files beside this one share: a GNU cross compiler for VELMORAS_TRIPLET (Debian's
# g++-<triplet>), the target's test libraries unpacked into VELMORAS_SYSROOT by
# tools/install-cross-deps.sh, and qemu user mode to run what is built. Programs are linked
# statically: a dynamically linked threaded program hung under qemu when the cross loader and the
# unpacked C library differed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VELMORAS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORAS_TRIPLET}-g++)

if(NOT VELMORAS_SYSROOT)
  set(VELMORAS_SYSROOT "$ENV{VELMORAS_SYSROOT}")
endif()
set(VELMORAS_SYSROOT "${VELMORAS_SYSROOT}" CACHE PATH "The target's test libraries, unpacked")
set(ENV{VELMORAS_SYSROOT} "${VELMORAS_SYSROOT}")  # for the try_compile projects

set(CMAKE_FIND_ROOT_PATH /usr/${VELMORAS_TRIPLET} ${VELMORAS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${VELMORAS_TRIPLET})

# pkg-config reads the target's .pc files alone and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORAS_SYSROOT}/usr/lib/${VELMORAS_TRIPLET}/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VELMORAS_SYSROOT}")
# The unpacked headers come after the cross compiler's own (gmp.h lives in the multiarch folder).
set(CMAKE_CXX_FLAGS_INIT
    "-idirafter ${VELMORAS_SYSROOT}/usr/include/${VELMORAS_TRIPLET} -idirafter ${VELMORAS_SYSROOT}/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The glyph test converts with iconv, which loads the target's gconv modules.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORAS_QEMU} -L /usr/${VELMORAS_TRIPLET}
    -E GCONV_PATH=${VELMORAS_SYSROOT}/usr/lib/${VELMORAS_TRIPLET}/gconv)
