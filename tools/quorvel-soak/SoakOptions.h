#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Command line of quorvel-soak.
namespace SoakOptions
{
// A fault the tool plants in itself, so its own tests can see each check fire.
enum class Fault
{
    none,
    allocation, // an allocation inside processBlock
    lock,       // a mutex taken inside processBlock
    nonfinite,  // a NaN in a block's output
    slow,       // silent blocks after the loud passage made four times as costly
};

struct Options
{
    double seconds = 60.0;              // wall time, when no block count is given
    std::optional<std::int64_t> blocks; // a fixed number of blocks instead of a time
    std::optional<std::uint32_t> seed;  // none: a random one, printed
    bool quiet = false;
    Fault fault = Fault::none;
    bool help = false;
};

struct Result
{
    Options options;
    std::string error; // one line; empty when the arguments are usable

    bool ok() const noexcept { return error.empty(); }
};

// args excludes the program name.
Result parse (const std::vector<std::string>& args);

std::string usage();

const char* faultName (Fault fault) noexcept;
} // namespace SoakOptions
