// Each input as the settings file, read and saved over.

#include "FuzzMain.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return FuzzMain::initialise();
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return FuzzMain::run (FuzzEntries::settings, data, size);
}
