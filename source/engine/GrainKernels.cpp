// Compiled once per instruction set (Highway's foreach_target); the choice is made at run time,
// so one baseline binary uses AVX-512, AVX2 or SSE4 as the processor allows.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/GrainKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/GrainKernels.h"
#include "engine/HannWindow.h"
#include "engine/TargetSupport.h"

#include <algorithm>
#include <array>
#include <cmath>

#ifndef QUORVEL_GRAIN_KERNEL_COMMON
    #define QUORVEL_GRAIN_KERNEL_COMMON
namespace GrainKernels::detail
{
// The window at index t in [0, 1024], interpolated between the table entries around it: the
// lookup every kernel makes lane by lane.
inline float windowAt (const float* table, float t) noexcept
{
    int j = (int) t;
    j = j < 0 ? 0 : (j > HannWindow::segments - 1 ? HannWindow::segments - 1 : j);
    float between = t - (float) j;
    between = between < 0.0f ? 0.0f : (between > 1.0f ? 1.0f : between);
    return table[j] + (table[j + 1] - table[j]) * between;
}

inline int wrapCell (int cell, int length) noexcept
{
    return cell < 0 ? cell + length : (cell >= length ? cell - length : cell);
}

inline bool isUnitStep (double step) noexcept
{
    return step == 1.0 || step == -1.0;
}

// Sample j of a run, as the reference computes it; vector kernels use it for their tails.
inline void renderSample (const GrainRun& run, int j, float t0, float dt, float* left, float* right) noexcept
{
    int offset;
    float f;
    if (isUnitStep (run.step))
    {
        offset = run.step > 0.0 ? j : -j;
        f = (float) run.fraction;
    }
    else
    {
        const double o = run.fraction + (double) j * run.step;
        const double fl = std::floor (o);
        offset = (int) fl;
        f = (float) (o - fl);
    }

    const float* s = run.sums + wrapCell (run.firstCell + offset, run.memoryLength);
    const float sum = s[0] + (s[1] - s[0]) * f;
    const float w = windowAt (run.window, t0 + (float) j * dt);
    const float m = 0.5f * sum * w;
    left[j] += m * run.gainL;
    right[j] += m * run.gainR;
}

inline float windowStart (const GrainRun& run) noexcept
{
    return (float) (run.age * run.invLength) * (float) HannWindow::segments;
}

inline float windowStep (const GrainRun& run) noexcept
{
    return (float) (run.invLength * (double) HannWindow::segments);
}
} // namespace GrainKernels::detail
#endif

HWY_BEFORE_NAMESPACE();
namespace GrainKernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The window lanes. Within a vector the index rises by less than a lane per lane for all but
// the shortest grains, so the entries come from two loads and a lane permutation; gathers
// only when they do not fit.
template <class DF, class DI>
HWY_INLINE hn::Vec<DF> windowLanes (DF df, DI di, const float* table, hn::Vec<DF> t)
{
    auto j = hn::ConvertTo (di, t);
    j = hn::Min (hn::Max (j, hn::Zero (di)), hn::Set (di, HannWindow::segments - 1));
    auto between = hn::Sub (t, hn::ConvertTo (df, j));
    between = hn::Min (hn::Max (between, hn::Zero (df)), hn::Set (df, 1.0f));

    const int lanes = (int) hn::Lanes (df);
    const int first = hn::GetLane (j);
    const int last = hn::ExtractLane (j, (size_t) (lanes - 1));
    hn::Vec<DF> below, above;
    if (last - first < lanes)
    {
        const auto index = hn::IndicesFromVec (df, hn::Sub (j, hn::Set (di, first)));
        below = hn::TableLookupLanes (hn::LoadU (df, table + first), index);
        above = hn::TableLookupLanes (hn::LoadU (df, table + first + 1), index);
    }
    else
    {
        below = hn::GatherIndex (df, table, j);
        above = hn::GatherIndex (df, table + 1, j);
    }
    return hn::Add (below, hn::Mul (hn::Sub (above, below), between));
}

// Lanes from valid on are beyond the run: they add nothing.
template <class DF>
HWY_INLINE void accumulate (DF df, hn::Vec<DF> sum, hn::Vec<DF> w, int valid, const GrainRun& run, float* left, float* right)
{
    auto m = hn::Mul (hn::Mul (hn::Set (df, 0.5f), sum), w);
    if (valid < (int) hn::Lanes (df))
        m = hn::IfThenElseZero (hn::FirstN (df, (size_t) valid), m);
    hn::StoreU (hn::Add (hn::LoadU (df, left), hn::Mul (m, hn::Set (df, run.gainL))), df, left);
    hn::StoreU (hn::Add (hn::LoadU (df, right), hn::Mul (m, hn::Set (df, run.gainR))), df, right);
}

// Sample numbers j, j + 1, ... as floats (exact), advanced by a vector's lanes per step. Building
// them from Iota each time went through the stack and stalled on store forwarding.
template <class DF>
HWY_INLINE hn::Vec<DF> windowIndex (DF df, hn::Vec<DF> sampleNumbers, float t0, float dt)
{
    return hn::Add (hn::Set (df, t0), hn::Mul (sampleNumbers, hn::Set (df, dt)));
}

// |step| == 1: the fraction is constant and the cells are consecutive, so reads are plain loads.
// Stretches are split where the cells wrap around the end of the memory.
HWY_INLINE void renderUnitStep (const GrainRun& run, float* left, float* right)
{
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype (df)> di;
    const int lanes = (int) hn::Lanes (df);
    const float t0 = detail::windowStart (run);
    const float dt = detail::windowStep (run);
    const auto f = hn::Set (df, (float) run.fraction);
    const bool forward = run.step > 0.0;
    const auto iota = hn::Iota (df, 0.0f);

    int j = 0;
    while (j < run.count)
    {
        // Samples from j on before the cell index wraps.
        const int cell = detail::wrapCell (run.firstCell + (forward ? j : -j), run.memoryLength);
        const int unwrapped = forward ? run.memoryLength - cell : cell + 1;
        const int end = std::min (run.count, j + unwrapped);

        for (int c = cell; j < end; j += lanes, c += forward ? lanes : -lanes)
        {
            hn::Vec<decltype (df)> s0, s1;
            if (forward)
            {
                s0 = hn::LoadU (df, run.sums + c);
                s1 = hn::LoadU (df, run.sums + c + 1);
            }
            else
            {
                s0 = hn::Reverse (df, hn::LoadU (df, run.sums + c - lanes + 1));
                s1 = hn::Reverse (df, hn::LoadU (df, run.sums + c - lanes + 2));
            }
            const auto sum = hn::Add (s0, hn::Mul (hn::Sub (s1, s0), f));
            const auto numbers = hn::Add (iota, hn::Set (df, (float) j));
            const auto w = windowLanes (df, di, run.window, windowIndex (df, numbers, t0, dt));
            accumulate (df, sum, w, end - j, run, left + j, right + j);
        }
        j = end;
    }
}

// Cells c and c + 1 for each lane. On little-endian machines both come from one 8-byte gather
// element at c (any alignment), half the elements of two float gathers.
template <class DD, class DF, class VI>
HWY_INLINE void gatherNeighbours (DD dd, DF df, const float* sums, VI cell, hn::Vec<DF>& s0, hn::Vec<DF>& s1)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const hn::RebindToSigned<DD> di64;
    const hn::RebindToUnsigned<DD> du64;
    const hn::Rebind<uint32_t, DD> du32;
    const auto offsets = hn::ShiftLeft<2> (hn::PromoteTo (di64, cell));
    const auto pairs = hn::BitCast (du64, hn::GatherOffset (dd, reinterpret_cast<const double*> (sums), offsets));
    s0 = hn::BitCast (df, hn::TruncateTo (du32, pairs));
    s1 = hn::BitCast (df, hn::TruncateTo (du32, hn::ShiftRight<32> (pairs)));
#else
    (void) dd;
    s0 = hn::GatherIndex (df, sums, cell);
    s1 = hn::GatherIndex (df, sums + 1, cell);
#endif
}

// Any other step: positions in double, as many lanes as doubles fit.
HWY_INLINE void renderAnyStep (const GrainRun& run, float* left, float* right)
{
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype (dd)> df;
    const hn::Rebind<int32_t, decltype (dd)> di;
    const int lanes = (int) hn::Lanes (dd);
    const float t0 = detail::windowStart (run);
    const float dt = detail::windowStep (run);

    const auto fraction = hn::Set (dd, run.fraction);
    const auto step = hn::Set (dd, run.step);
    const auto firstCell = hn::Set (di, run.firstCell);
    const auto length = hn::Set (di, run.memoryLength);
    const auto lastCell = hn::Set (di, run.memoryLength - 1);
    const auto lanesD = hn::Set (dd, (double) lanes);
    const auto lanesF = hn::Set (df, (float) lanes);
    auto numbersD = hn::Iota (dd, 0.0);
    auto numbersF = hn::Iota (df, 0.0f);

    for (int j = 0; j < run.count; j += lanes, numbersD = hn::Add (numbersD, lanesD), numbersF = hn::Add (numbersF, lanesF))
    {
        const auto o = hn::Add (fraction, hn::Mul (numbersD, step));
        const auto fl = hn::Floor (o);
        auto cell = hn::Add (firstCell, hn::DemoteTo (di, fl));
        cell = hn::IfThenElse (hn::Lt (cell, hn::Zero (di)), hn::Add (cell, length), cell);
        cell = hn::IfThenElse (hn::Lt (lastCell, cell), hn::Sub (cell, length), cell);
        const auto f = hn::DemoteTo (df, hn::Sub (o, fl));

        hn::Vec<decltype (df)> s0, s1;
        gatherNeighbours (dd, df, run.sums, cell, s0, s1);
        const auto sum = hn::Add (s0, hn::Mul (hn::Sub (s1, s0), f));
        const auto w = windowLanes (df, di, run.window, windowIndex (df, numbersF, t0, dt));
        accumulate (df, sum, w, run.count - j, run, left + j, right + j);
    }
}

// Entry points are static: only this file's dispatch table takes their addresses, and the
// baseline target's copies go unused.
[[maybe_unused]] static void Render (const GrainRun& run, float* left, float* right)
{
    if (detail::isUnitStep (run.step))
        renderUnitStep (run, left, right);
    else
        renderAnyStep (run, left, right);
}
} // namespace GrainKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace GrainKernels
{
void renderScalar (const GrainRun& run, float* left, float* right) noexcept
{
    const float t0 = detail::windowStart (run);
    const float dt = detail::windowStep (run);
    for (int j = 0; j < run.count; ++j)
        detail::renderSample (run, j, t0, dt, left, right);
}

const float* windowTable()
{
    static const auto padded = [] {
        std::array<float, HannWindow::segments + 1 + padding> t {};
        const auto& table = HannWindow::table();
        std::copy (table.begin(), table.end(), t.begin());
        return t;
    }();
    return padded.data();
}

namespace
{
std::vector<Kernel> findKernels()
{
    std::vector<Kernel> kernels;
    auto add = [&kernels] (int64_t target, RenderRun render) {
        if (TargetSupport::canRun (target))
            kernels.push_back ({ hwy::TargetName (target), render });
    };

    #if HWY_TARGETS & HWY_AVX3
    add (HWY_AVX3, &N_AVX3::Render);
    #endif
    #if HWY_TARGETS & HWY_AVX2
    add (HWY_AVX2, &N_AVX2::Render);
    #endif
    #if HWY_TARGETS & HWY_SSE4
    add (HWY_SSE4, &N_SSE4::Render);
    #endif
    #if HWY_TARGETS & HWY_NEON
    add (HWY_NEON, &N_NEON::Render);
    #endif
    (void) add;
    kernels.push_back ({ "scalar", [] (const GrainRun& run, float* left, float* right) { renderScalar (run, left, right); } });
    return kernels;
}
} // namespace

const std::vector<Kernel>& available()
{
    static const std::vector<Kernel> kernels = findKernels();
    return kernels;
}

RenderRun best() noexcept
{
    return available().front().render;
}
} // namespace GrainKernels
#endif
