# Defects that the fuzzers, the sanitizer build or valgrind found, each kept as an ordinary test.
velmoras_test(regression_test regression_test.cpp)

# The transcripts of the real program again, each run under valgrind, which fails the run on any
# invalid read or write, use of uninitialised memory or leak. About a minute, so it is left out of the
# default run. Valgrind sees the heap only through the shared C library, so the test exists only where
# the program is linked dynamically: tools/valgrind-transcripts.sh (make valgrind) makes such a build.
find_program(VALGRIND_PROGRAM valgrind)
if(VALGRIND_PROGRAM AND NOT VELMORAS_SANITIZE AND NOT VELMORAS_STATIC)
  add_test(NAME transcripts_under_valgrind COMMAND transcript_test)
  set_tests_properties(transcripts_under_valgrind PROPERTIES
    LABELS "valgrind;long" TIMEOUT 1800
    ENVIRONMENT "VELMORAS_WRAPPER=${VALGRIND_PROGRAM} -q --error-exitcode=99 --leak-check=full")
endif()
