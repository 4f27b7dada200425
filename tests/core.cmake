# Start-up, endings, console output and the line input, on a scripted machine.
velmoras_test(lifecycle_test lifecycle_test.cpp)
velmoras_test(line_input_test line_input_test.cpp)
