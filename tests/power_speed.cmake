# Power's speed-ups: its literal constants and tables against MPFR, and its fast way against the
# reference way bit for bit. The long check (label long) takes ten million Real bases:
#   ctest --test-dir <build> -L long --output-on-failure
velmoras_test(power_speed_test power_speed_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)
