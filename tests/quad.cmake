# The program's binary128 (numeric/quad.h) against MPFR, bit for bit.
velmoras_test(quad_test quad_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)
