# The number parser: its tables of typed lines, its powers of ten recomputed with MPFR, and a
# randomized check of the decimal conversion against an independent MPFR model.
velmoras_test(scan_number_test scan_number_test.cpp LIBS PkgConfig::GMP PkgConfig::MPFR)

# The generator of console/powers_of_ten.h. The program's build does not use it: the header is
# committed. Built with the test so that the check below can run it.
add_executable(powers_of_ten_gen ${PROJECT_SOURCE_DIR}/tools/powers_of_ten_gen.cpp)
target_link_libraries(powers_of_ten_gen PRIVATE PkgConfig::GMP)
add_dependencies(scan_number_test powers_of_ten_gen)

# The committed header is exactly what the generator writes.
add_test(NAME powers_of_ten_header_is_generated
         COMMAND sh -c "${VELMORAS_RUN_PREFIX} \"$1\" | cmp - \"$2\"" check $<TARGET_FILE:powers_of_ten_gen>
                 ${PROJECT_SOURCE_DIR}/console/powers_of_ten.h)

# The randomized check with 10^7 strings (the default run has 10^5): a few minutes, so labelled
# long. Run it with: ctest --test-dir build-scan -L long -R scan_number
add_test(NAME scan_number_model_long
         COMMAND scan_number_test --gtest_filter=ScanNumberModel.*)
set_tests_properties(scan_number_model_long PROPERTIES
                     LABELS long TIMEOUT 3600
                     ENVIRONMENT "VELMORAS_SCAN_COUNT=10000000;VELMORAS_SCAN_SEED=20240611")
