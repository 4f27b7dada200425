# The numeric model: the four operations and the store, RoundToIndex, ExceedsLimit and Power, each
# checked against an independent exact or high-precision model.
velmoras_test(numeric_test numeric_test.cpp)
velmoras_test(power_test power_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)
velmoras_test(arithmetic_oracle_test arithmetic_oracle_test.cpp LIBS PkgConfig::GMP)

# The long checks, left out of the default run (their GoogleTest names start with DISABLED_):
#   ctest --test-dir <build> -L long -R '^numeric\.' --output-on-failure
add_test(NAME numeric.PowerEveryRealBase
         COMMAND power_test --gtest_also_run_disabled_tests --gtest_filter=PowerExhaustive.*)
add_test(NAME numeric.ArithmeticHundredMillionPairs
         COMMAND arithmetic_oracle_test --gtest_also_run_disabled_tests --gtest_filter=*HundredMillion*)
set_tests_properties(numeric.PowerEveryRealBase numeric.ArithmeticHundredMillionPairs
                     PROPERTIES LABELS long TIMEOUT 21600)

# The store's margin, both ways of telling it, against MPFR.
velmoras_test(store_margin_test store_margin_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)
