# The number format: unit tests, and the check of every finite binary32 against an
# independent GMP model (tools/format_exhaustive.cpp).
velmoras_test(number_format_test number_format_test.cpp)

find_package(Threads REQUIRED)
add_executable(format_exhaustive ${PROJECT_SOURCE_DIR}/tools/format_exhaustive.cpp)
target_link_libraries(format_exhaustive PRIVATE velmoras_core PkgConfig::GMP Threads::Threads)

# Every finite pattern: a few minutes on all cores. Labelled long, so the presets' test runs leave it
# out; run it with: ctest -L long
add_test(NAME format_exhaustive COMMAND format_exhaustive)
set_tests_properties(format_exhaustive PROPERTIES LABELS long TIMEOUT 3600)
# A strided sample (every 4099th pattern, about a million values) for the default run.
math(EXPR stride "4099 * ${VELMORAS_SAMPLE_SPARSER} + (${VELMORAS_SAMPLE_SPARSER} - 1) * 2")  # odd
add_test(NAME format_exhaustive_sample COMMAND format_exhaustive ${stride})
set_tests_properties(format_exhaustive_sample PROPERTIES TIMEOUT 300)
