# Power's fast way: its tables regenerated from MPFR, its steps against MPFR and their
# bounds, and its results against the binary128 way, bit for bit.
velmoras_test(power_fast_test power_fast_test.cpp LIBS PkgConfig::MPFR PkgConfig::GMP)

add_executable(power_tables_gen ${PROJECT_SOURCE_DIR}/tools/power_tables_gen.cpp)
target_link_libraries(power_tables_gen PRIVATE PkgConfig::MPFR PkgConfig::GMP)
add_dependencies(power_fast_test power_tables_gen)

# The committed tables are exactly what the generator writes from MPFR.
add_test(NAME power_fast_tables_are_generated
         COMMAND sh -c "${VELMORAS_RUN_PREFIX} \"$1\" | cmp - \"$2\"" check $<TARGET_FILE:power_tables_gen>
                 ${PROJECT_SOURCE_DIR}/numeric/power_fast_tables.h)

# The long checks (GoogleTest names starting with DISABLED_): ctest --test-dir <build> -L long
add_test(NAME power_fast.LongChecks
         COMMAND power_fast_test --gtest_also_run_disabled_tests --gtest_filter=*DISABLED_*)
set_tests_properties(power_fast.LongChecks PROPERTIES LABELS long TIMEOUT 21600)
