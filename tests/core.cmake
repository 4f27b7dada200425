# Start-up, endings, console output and the line input, on a scripted machine.
velmoras_test(lifecycle_test lifecycle_test.cpp)
velmoras_test(array_test array_test.cpp)
velmoras_test(console_output_test console_output_test.cpp)
velmoras_test(line_input_test line_input_test.cpp)

# The real program, run with files as its standard streams.
velmoras_program_test(transcript_test transcript_test.cpp)

# Faults from outside on the redirected streams.
velmoras_program_test(faults_test faults_test.cpp)
