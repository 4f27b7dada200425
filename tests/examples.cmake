# The example sections of examples/ through the real programs.
velmoras_program_test(examples_test examples_test.cpp)
target_compile_definitions(examples_test PRIVATE SOURCE_DIR="${PROJECT_SOURCE_DIR}")
