// The real program on a pseudo-terminal.
#include <gtest/gtest.h>
