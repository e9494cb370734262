#pragma once

#include <cstdint>
#include <vector>

// One grain over a stretch of consecutive output samples whose reads all lie in cells written
// before the stretch began, so the whole stretch can be rendered at once, sample after sample
// along the grain instead of grain after grain along the samples.
struct GrainRun
{
    const float* sums; // left + right per memory cell, memoryLength + 1 cells (guard at the end)
    int memoryLength;
    int firstCell;    // cell of floor (position) at the first sample, in [0, memoryLength)
    double fraction;  // position - floor (position) at the first sample
    double step;      // read-position advance per sample; negative when reversed
    double age;       // samples played before the first sample
    double invLength; // 1 / length
    float gainL, gainR;
    int count;           // samples to render; from 2 on, count * |step| stays well below memoryLength
    const float* window; // GrainKernels::windowTable()
};

namespace GrainKernels
{
// Kernels work in whole vectors: the output arrays need this many writable floats after count,
// and the memory this many readable floats before its first cell and after its guard cell.
// What lies there is read but never affects the result.
constexpr int padding = 64;

// The Hann table (HannWindow::table()) followed by padding zeros; windowStride floats on, the
// differences between neighbouring entries (entry k + 1 - entry k, as an interpolation
// computes them), and another windowStride on, the entry numbers as floats.
constexpr int windowStride = 1024 + 1 + padding;
const float* windowTable();

// Pitched runs (|step| not a whole number, at most fastestFixedPointStep) keep positions in
// fixed point within chunks of chunkSamples: each chunk starts at fraction + first * step in
// double, and its samples step from there by step in units of 2^-fractionBits (truncated),
// 32-bit lanes as wide as the float ones. 25 bits leave room for 15 steps of 4 within int32.
constexpr int chunkSamples = 16;
constexpr int fractionBits = 25;
constexpr int32_t fixedPointOneInt = int32_t { 1 } << fractionBits;
constexpr double fixedPointOne = (double) fixedPointOneInt;
constexpr double fastestFixedPointStep = 4.0;

// Adds the run into left[0..count) and right[0..count).
// Sample j reads at offset fraction + j * step from firstCell: exactly fraction and j * step
// cells when step is a whole number (up to fastestFixedPointStep either way), in fixed point
// from each chunk's start for other steps up to fastestFixedPointStep, in double beyond. Its
// window index is (j + age) * (invLength * 1024), in float.
using RenderRun = void (*) (const GrainRun& run, float* left, float* right);

// The portable reference every vector kernel is held to.
void renderScalar (const GrainRun& run, float* left, float* right) noexcept;

struct Kernel
{
    const char* name;
    RenderRun render;
};

// The kernels this binary carries that this processor can run, best first; the last is the
// scalar reference.
const std::vector<Kernel>& available();

// The best available kernel, chosen once.
RenderRun best() noexcept;
} // namespace GrainKernels
