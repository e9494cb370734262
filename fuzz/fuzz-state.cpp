// Each input as a host's saved state, restored into a fresh processor.

#include "FuzzMain.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return FuzzMain::initialise();
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return FuzzMain::run (FuzzEntries::state, data, size);
}
