// GoogleTest's main; what remains on the command line after its own flags is for the journeys
// (the monkey's seed and duration).
#include <gtest/gtest.h>

#include "tests/e2e/E2e.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    e2e::SetArguments(std::vector<std::string>(argv + 1, argv + argc));
    return RUN_ALL_TESTS();
}
