#include "ui/Fonts.h"

#include <atomic>

namespace ln27ui
{

namespace
{
    std::atomic<int> warmUpState { 0 };
}

Fonts::Fonts() = default;
Fonts::~Fonts() = default;

void startFontWarmUp()
{
    int expected = 0;
    if (warmUpState.compare_exchange_strong (expected, 1))
        warmUpState.store (2);
}

bool fontsAreWarm()    { return warmUpState.load() == 2; }
bool fontsAreWarming() { return warmUpState.load() == 1; }

} // namespace ln27ui
