# Start-up, endings, console output and the line input, on a scripted machine.
velmoras_test(lifecycle_test lifecycle_test.cpp)
velmoras_test(array_test array_test.cpp)
velmoras_test(console_output_test console_output_test.cpp)
velmoras_test(line_input_test line_input_test.cpp)

# The real program, run with files as its standard streams.
velmoras_program_test(transcript_test transcript_test.cpp)

# Faults from outside on the redirected streams.
velmoras_program_test(faults_test faults_test.cpp)

# The command line: --version and --help, and every other command line ignored.
velmoras_program_test(command_line_test command_line_test.cpp)
target_compile_definitions(command_line_test PRIVATE VELMORAS_VERSION="${PROJECT_VERSION}")

# An edge's statements with powers, the products way against the Power way.
velmoras_test(edge_moments_test edge_moments_test.cpp)
