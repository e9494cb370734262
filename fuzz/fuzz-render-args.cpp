// Each input as quorvel-render's command line, arguments split at NUL bytes.

#include "FuzzMain.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return FuzzMain::initialise();
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return FuzzMain::run (FuzzEntries::renderArguments, data, size);
}
