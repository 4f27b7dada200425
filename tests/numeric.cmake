# The numeric model: the four operations and the store, RoundToIndex, ExceedsLimit and Power, each
# checked against an independent exact or high-precision model.
velmoras_test(numeric_test numeric_test.cpp)
velmoras_test(power_test power_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)
