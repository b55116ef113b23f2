#include <gtest/gtest.h>
#include "processor/Parameters.h"

TEST (Parameters, Placeholder) { EXPECT_EQ (decibelText (3.0f, 0), "+3.0 dB"); }
