// Each input as a preset file, loaded as the presets page loads one.

#include "FuzzMain.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return FuzzMain::initialise();
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return FuzzMain::run (FuzzEntries::preset, data, size);
}
