# Power's speed-ups: its literal constants against MPFR, and its memo of recent results against the
# full computation, bit for bit.
velmoras_test(power_speed_test power_speed_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)
