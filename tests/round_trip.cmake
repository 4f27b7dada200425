# The round trip of written numbers: every text FormatReal writes reads back through ScanNumber as a
# Real that writes the same text (tools/round_trip.cpp).
find_package(Threads REQUIRED)
add_executable(round_trip ${PROJECT_SOURCE_DIR}/tools/round_trip.cpp)
target_link_libraries(round_trip PRIVATE velmoras_core Threads::Threads)

# Every finite pattern: minutes on all cores, so labelled long. Run it with: ctest -L long -R round_trip
add_test(NAME round_trip COMMAND round_trip)
set_tests_properties(round_trip PROPERTIES LABELS long TIMEOUT 7200)
# A strided sample (every 1009th pattern, about 4.2 million values) for the default run.
math(EXPR stride "1009 * ${VELMORAS_SAMPLE_SPARSER} + (${VELMORAS_SAMPLE_SPARSER} - 1) * 2")  # odd
add_test(NAME round_trip_sample COMMAND round_trip ${stride})
set_tests_properties(round_trip_sample PROPERTIES TIMEOUT 300)
