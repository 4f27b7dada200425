# Installing and packaging: the program installed into a temporary prefix and uninstalled again, and
# the Debian package built as make package builds it (a build folder of its own, BUILD/deb: the first
# run compiles the programs again, some 15 s on 4 cores), each run on a transcript and the examples;
# lintian on the package; the manual pages through mandoc's checker. Labelled packaging (ctest -L
# packaging runs them alone).
# The package is made and run on the build machine: not in a cross build.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
set(draw_built $<TARGET_EXISTS:velmoras-draw>)
add_test(NAME install_into_a_prefix
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging_test.sh install ${PROJECT_BINARY_DIR} ${draw_built})
add_test(NAME debian_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging_test.sh package ${PROJECT_BINARY_DIR} ${draw_built})
# The manual pages as installed (the version put in): not a warning, not even of style.
add_test(NAME manual_pages_lint
         COMMAND sh -c "for page; do out=$(mandoc -Tlint -W style \"$page\" 2>&1) && [ -z \"$out\" ] || { echo \"$out\"; exit 1; }; done"
                 lint ${PROJECT_BINARY_DIR}/man/velmoras.1 ${PROJECT_BINARY_DIR}/man/velmoras-draw.1)
# The tests of the real program on its streams, run again on the Debian package's build (linked with
# the shared libraries, Debian's flags): its transcripts, faults, command line and memory limits.
add_test(NAME debian_package_build_runs_the_stream_tests
         COMMAND sh -c "for test; do \"$test\" --gtest_brief=1 || exit 1; done" run
                 $<TARGET_FILE:transcript_test> $<TARGET_FILE:faults_test>
                 $<TARGET_FILE:command_line_test> $<TARGET_FILE:streams_faults_test>)
set_tests_properties(debian_package_build_runs_the_stream_tests PROPERTIES
                     ENVIRONMENT VELMORAS_PROGRAM_UNDER_TEST=${PROJECT_BINARY_DIR}/deb/velmoras
                     FIXTURES_REQUIRED debian_build)
set_tests_properties(debian_package PROPERTIES FIXTURES_SETUP debian_build)
set_tests_properties(install_into_a_prefix debian_package manual_pages_lint
                     debian_package_build_runs_the_stream_tests PROPERTIES
                     LABELS packaging TIMEOUT 900)
