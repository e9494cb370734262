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
#include <type_traits>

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

inline bool isFixedPointStep (double step) noexcept
{
    return std::abs (step) <= fastestFixedPointStep;
}

// Unit steps and octaves up (2, 3 or 4 cells a sample, either way): every sample has the
// first one's fraction, its cells a whole number away.
inline bool isWholeStep (double step) noexcept
{
    return step == std::floor (step) && isFixedPointStep (step);
}

// Where a chunk of a pitched run starts: the cell of floor (position), not yet wrapped, and the
// position's fraction in fixed point.
struct ChunkStart
{
    int cell;
    int32_t position;
};

inline ChunkStart chunkStart (const GrainRun& run, int firstSample) noexcept
{
    const double o = run.fraction + (double) firstSample * run.step;
    const double fl = std::floor (o);
    return { run.firstCell + (int) fl, (int32_t) ((o - fl) * fixedPointOne) };
}

inline int32_t fixedPointStep (const GrainRun& run) noexcept
{
    return (int32_t) (run.step * fixedPointOne);
}

// Sample j of a run, as the reference computes it; vector kernels use it where a vector would
// wrap around the memory's end and for the rare runs they leave to it.
inline void renderSample (const GrainRun& run, int j, float age, float dt, float* left, float* right) noexcept
{
    int cell;
    float f;
    if (isWholeStep (run.step))
    {
        cell = run.firstCell + j * (int) run.step;
        f = (float) run.fraction;
    }
    else if (isFixedPointStep (run.step))
    {
        const int first = j - j % chunkSamples;
        const ChunkStart start = chunkStart (run, first);
        // Arithmetic shift: the floor of a negative position too.
        const int32_t p = start.position + (int32_t) (j - first) * fixedPointStep (run);
        cell = start.cell + (p >> fractionBits);
        f = (float) (p & (fixedPointOneInt - 1)) * (1.0f / (float) fixedPointOne);
    }
    else
    {
        const double o = run.fraction + (double) j * run.step;
        const double fl = std::floor (o);
        cell = run.firstCell + (int) fl;
        f = (float) (o - fl);
    }

    const float* s = run.sums + wrapCell (cell, run.memoryLength);
    const float sum = s[0] + (s[1] - s[0]) * f;
    const float m = sum * windowAt (run.window, ((float) j + age) * dt);
    left[j] += m * (0.5f * run.gainL);
    right[j] += m * (0.5f * run.gainR);
}

// The window index of sample j is (j + age) x windowStep, the grain's own sample number
// (exact in float) times the step: it does not depend on where a stretch began, so a grain
// sounds the same however the host's blocks cut the stretches.
inline float windowAge (const GrainRun& run) noexcept
{
    return (float) run.age;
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
using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;

// What every lane of a run shares: where it reads, the window's start and step and the panned
// gains. Copied out of the run so that the stores into the output need not reload them.
struct RunLanes
{
    const float* sums;
    const float* window;
    float age, dt;
    VF ageLanes, dtLanes, halfGainL, halfGainR;
    // How a vector finds its window entries. The index starts at 0 or later and stays below
    // 1025, where clamping it changes nothing, so none is needed when it rises by less than
    // one per sample: a vector's entries then come from one load and a lane permutation, or,
    // when the whole vector spans less than one entry, from the two entries around its first
    // lane. Otherwise (grains under 1024 samples) they are gathered. When entries lie three
    // vectors or more apart, a run is walked entry by entry (eachVector).
    enum class Window
    {
        walked,
        twoEntries,
        permuted,
        gathered
    } windowPath;

    HWY_INLINE explicit RunLanes (const GrainRun& run)
        : sums (run.sums),
          window (run.window),
          age (detail::windowAge (run)),
          dt (detail::windowStep (run)),
          ageLanes (hn::Set (DF(), age)),
          dtLanes (hn::Set (DF(), dt)),
          halfGainL (hn::Set (DF(), 0.5f * run.gainL)),
          halfGainR (hn::Set (DF(), 0.5f * run.gainR)),
          windowPath (pathFor (run.age, dt))
    {
    }

    static Window pathFor (double age, float dt) noexcept
    {
        const auto lanes = (float) hn::Lanes (DF());
        if (! (age >= 0.0) || dt > 0.99f)
            return Window::gathered;
        if (dt * (lanes - 1.0f) >= 0.99f)
            return Window::permuted;
        return dt * 3.0f * lanes <= 1.0f ? Window::walked : Window::twoEntries;
    }

    // Sample j's window index, as a lane computes it.
    float indexAt (int j) const noexcept { return ((float) j + age) * dt; }
};

using Window = RunLanes::Window;

// Calls body with the run's window path as a compile-time constant (a std::integral_constant),
// so that the code it instantiates does not test the path every vector.
template <class Body>
HWY_INLINE decltype (auto) withWindowPath (Window path, Body&& body)
{
    if (path == Window::walked)
        return body (std::integral_constant<Window, Window::walked>());
    if (path == Window::twoEntries)
        return body (std::integral_constant<Window, Window::twoEntries>());
    if (path == Window::permuted)
        return body (std::integral_constant<Window, Window::permuted>());
    return body (std::integral_constant<Window, Window::gathered>());
}

// Window entry e in every lane: its value, its slope to the next and its number. A lane whose
// index t lies in the entry has the window at(t); across two entries, the one each lane is in.
struct WindowEntry
{
    VF below, slope, number;

    HWY_INLINE static WindowEntry of (const float* window, int e)
    {
        const DF df;
        return { hn::Set (df, window[e]), hn::Set (df, window[windowStride + e]), hn::Set (df, window[2 * windowStride + e]) };
    }

    HWY_INLINE VF at (VF t) const { return hn::Add (below, hn::Mul (slope, hn::Sub (t, number))); }

    HWY_INLINE static VF across (const WindowEntry& lower, const WindowEntry& upper, VF t)
    {
        const auto inUpper = hn::Ge (t, upper.number);
        return WindowEntry { hn::IfThenElse (inUpper, upper.below, lower.below), hn::IfThenElse (inUpper, upper.slope, lower.slope),
                             hn::IfThenElse (inUpper, upper.number, lower.number) }
            .at (t);
    }
};

// The window at samples sampleNumbers (exact floats, in either order), lane by lane as
// detail::windowAt, by the given path. The lowest sample is in the first lane, or in the last
// with lowestLast.
template <Window path, bool lowestLast>
HWY_INLINE VF windowLanesBy (const RunLanes& l, VF sampleNumbers)
{
    const DF df;
    const DI di;
    const auto t = hn::Mul (hn::Add (sampleNumbers, l.ageLanes), l.dtLanes);
    if constexpr (path != Window::gathered)
    {
        // The lowest lane's entry.
        const int first = (int) (lowestLast ? hn::ExtractLane (t, hn::Lanes (df) - 1) : hn::GetLane (t));
        const float* entries = l.window + first;
        if constexpr (path == Window::twoEntries || path == Window::walked)
        {
            // Broadcasts from memory: no lane permutations, which compete with the reads'.
            return WindowEntry::across (WindowEntry::of (l.window, first), WindowEntry::of (l.window, first + 1), t);
        }

        const auto entry = hn::ConvertTo (di, t);
        const auto between = hn::Sub (t, hn::ConvertTo (df, entry));
        const auto index = hn::IndicesFromVec (df, hn::Sub (entry, hn::Set (di, first)));
        const auto below = hn::TableLookupLanes (hn::LoadU (df, entries), index);
        const auto above = hn::TableLookupLanes (hn::LoadU (df, entries + 1), index);
        return hn::Add (below, hn::Mul (hn::Sub (above, below), between));
    }
    else
    {
        auto entry = hn::ConvertTo (di, t);
        entry = hn::Min (hn::Max (entry, hn::Zero (di)), hn::Set (di, HannWindow::segments - 1));
        auto between = hn::Sub (t, hn::ConvertTo (df, entry));
        between = hn::Min (hn::Max (between, hn::Zero (df)), hn::Set (df, 1.0f));
        const auto below = hn::GatherIndex (df, l.window, entry);
        const auto above = hn::GatherIndex (df, l.window + 1, entry);
        return hn::Add (below, hn::Mul (hn::Sub (above, below), between));
    }
}

// Calls body (window) for each of `vectors` whole vectors from sample j of the run on, numbers
// holding their sample numbers (advanced past them). Long grains are walked entry by entry: the
// index crosses an entry every 1 / dt samples, three vectors or more, so most vectors lie
// within one and need no choice between two; they give what windowLanesBy gives.
template <Window path, bool lowestLast, class Body>
HWY_INLINE void eachVector (const RunLanes& l, int j, int vectors, VF& numbers, Body&& body)
{
    const DF df;
    const int lanes = (int) hn::Lanes (df);
    const auto lanesF = hn::Set (df, (float) lanes);
    if constexpr (path == Window::walked)
    {
        const int end = j + vectors * lanes;
        const double samplesPerEntry = 1.0 / (double) l.dt;

        // The index is never negative here.
        int entry = (int) l.indexAt (j);
        WindowEntry in = WindowEntry::of (l.window, entry);
        while (j < end)
        {
            // Samples before `until` have indices below entry + 1 by more than their rounding
            // (under 2^-12 in all), so they lie in entry.
            const double bound = ((double) (entry + 1) - 1.0 / 1024.0) * samplesPerEntry - (double) l.age;
            const int until = bound >= (double) end ? end : (bound <= (double) j ? j : (int) bound);
            for (; j + lanes <= until; j += lanes, numbers = hn::Add (numbers, lanesF))
            {
                body (in.at (hn::Mul (hn::Add (numbers, l.ageLanes), l.dtLanes)));
            }
            if (j >= end)
                break;

            // The vector across the next entry (or, by the margin, still short of it): each
            // lane in one of the two, as entries lie more than a vector apart.
            const WindowEntry next = WindowEntry::of (l.window, entry + 1);
            body (WindowEntry::across (in, next, hn::Mul (hn::Add (numbers, l.ageLanes), l.dtLanes)));
            j += lanes;
            numbers = hn::Add (numbers, lanesF);
            if (j < end && l.indexAt (j) >= (float) (entry + 1))
            {
                ++entry;
                in = next;
            }
        }
    }
    else
    {
        for (int v = 0; v < vectors; ++v, numbers = hn::Add (numbers, lanesF))
            body (windowLanesBy<path, lowestLast> (l, numbers));
    }
}

// The same, by the run's path.
template <bool lowestLast>
HWY_INLINE VF windowLanes (const RunLanes& l, VF sampleNumbers)
{
    return withWindowPath (l.windowPath, [&] (auto path) { return windowLanesBy<decltype (path)::value, lowestLast> (l, sampleNumbers); });
}

// Adds one vector of products, the samples from j on in order; with valid below the lanes,
// only those.
HWY_INLINE void accumulate (const RunLanes& l, VF m, float* left, float* right, int valid)
{
    const DF df;
    if (valid < (int) hn::Lanes (df))
        m = hn::IfThenElseZero (hn::FirstN (df, (size_t) valid), m);
    hn::StoreU (hn::Add (hn::LoadU (df, left), hn::Mul (m, l.halfGainL)), df, left);
    hn::StoreU (hn::Add (hn::LoadU (df, right), hn::Mul (m, l.halfGainR)), df, right);
}

// |step| == 1: the fraction is constant and the cells are consecutive, so reads are plain loads.
// Stretches are split where the cells wrap around the end of the memory. One copy per window
// path and direction, each with its constants in registers.
template <Window path, bool forward>
HWY_NOINLINE void renderUnitStepBy (const GrainRun& run, const RunLanes& l, float* left, float* right)
{
    const DF df;
    const int lanes = (int) hn::Lanes (df);
    const auto f = hn::Set (df, (float) run.fraction);
    // A reversed run's lanes hold its samples from the highest down, so its cells rise across
    // them as a forward run's do; only the products are put back in order.
    const auto iota = forward ? hn::Iota (df, 0.0f) : hn::Reverse (df, hn::Iota (df, 0.0f));
    const auto gainL = l.halfGainL, gainR = l.halfGainR;
    // Locals: the stores into the output could alias the run as far as the compiler knows.
    const int count = run.count;
    const int memoryLength = run.memoryLength;

    auto products = [&] (const float* cells, VF window) {
        const float* low = forward ? cells : cells - lanes + 1;
        const auto s0 = hn::LoadU (df, low);
        const auto s1 = hn::LoadU (df, low + 1);
        const auto sum = hn::Add (s0, hn::Mul (hn::Sub (s1, s0), f));
        const auto m = hn::Mul (sum, window);
        return forward ? m : hn::Reverse (df, m);
    };

    int j = 0;
    while (j < count)
    {
        // Samples from j on before the cell index wraps.
        const int c = detail::wrapCell (run.firstCell + (forward ? j : -j), memoryLength);
        const int end = std::min (count, j + (forward ? memoryLength - c : c + 1));
        const float* cells = l.sums + c;
        float* outL = left + j;
        float* outR = right + j;

        auto numbers = hn::Add (iota, hn::Set (df, (float) j));
        const int vectors = (end - j) / lanes;
        eachVector<path, ! forward> (l, j, vectors, numbers, [&] (VF window) {
            const auto m = products (cells, window);
            hn::StoreU (hn::Add (hn::LoadU (df, outL), hn::Mul (m, gainL)), df, outL);
            hn::StoreU (hn::Add (hn::LoadU (df, outR), hn::Mul (m, gainR)), df, outR);
            cells += forward ? lanes : -lanes;
            outL += lanes;
            outR += lanes;
        });
        j += vectors * lanes;
        if (j < end)
            accumulate (l, products (cells, windowLanesBy<path, ! forward> (l, numbers)), left + j, right + j, end - j);
        j = end;
    }
}

template <bool forward>
HWY_INLINE void renderUnitStep (const GrainRun& run, float* left, float* right)
{
    const RunLanes l (run);
    withWindowPath (l.windowPath, [&] (auto path) { renderUnitStepBy<decltype (path)::value, forward> (run, l, left, right); });
}

// Reads for pitched runs: the two cells around each lane's position, from the lowest cell the
// vector reads on, at index (cells above the lowest). A read may leave the samples in another
// order across the lanes: order() gives the sample each lane holds, counted from the vector's
// first, and inOrder() puts products of such lanes back in sample order.
//
// Up to tables vectors of consecutive cells, each lane taking its cell from the one its index
// falls in (indices rise or fall monotonically across the lanes).
template <int tables>
struct TableReads
{
    static constexpr bool lowestLast = false;

    VF order() const { return hn::Iota (DF(), 0.0f); }
    VF inOrder (VF products) const { return products; }

    HWY_INLINE void operator() (const float* low, VI index, VF& s0, VF& s1) const
    {
        const DF df;
        const DI di;
        const int lanes = (int) hn::Lanes (df);
        const auto within = hn::IndicesFromVec (df, tables == 1 ? index : hn::And (index, hn::Set (di, lanes - 1)));
        s0 = hn::TableLookupLanes (hn::LoadU (df, low), within);
        s1 = hn::TableLookupLanes (hn::LoadU (df, low + 1), within);
        for (int t = 1; t < tables; ++t)
        {
            const auto inTable = hn::RebindMask (df, hn::Gt (index, hn::Set (di, t * lanes - 1)));
            s0 = hn::IfThenElse (inTable, hn::TableLookupLanes (hn::LoadU (df, low + t * lanes), within), s0);
            s1 = hn::IfThenElse (inTable, hn::TableLookupLanes (hn::LoadU (df, low + 1 + t * lanes), within), s1);
        }
    }
};

#if HWY_TARGET != HWY_SCALAR
// Which sample each lane holds after a strided read (below), counted from the vector's first,
// and where each sample's lane is, so that products can be put back in order.
struct StridedLanes
{
    static constexpr int lanes = (int) hn::MaxLanes (DF());
    HWY_ALIGN float order[lanes] {};
    HWY_ALIGN int32_t inOrder[lanes] {};

    constexpr StridedLanes (int stride, bool reversed)
    {
        for (int i = 0; i < lanes; ++i)
        {
            // Four cells a sample: lane q of block b (128 bits, four lanes) holds sample
            // q * lanes / 4 + b. Other strides keep the lanes in order.
            const int b = i / 4, q = i % 4;
            int sample = stride == 4 ? q * (lanes / 4) + b : i;
            sample = reversed ? lanes - 1 - sample : sample;
            order[i] = (float) sample;
            inOrder[sample] = i;
        }
    }
};

// A whole number of cells per sample (octaves up), split out of consecutive loads. Four cells a
// sample are split within 128-bit blocks only, as permutations across blocks cost more, which
// leaves the samples in the lanes StridedLanes gives. A reversed run's cells fall as its
// samples rise.
template <int stride, bool reversed>
struct StridedReads
{
    static constexpr int cellsPerSample = stride;
    static constexpr bool readsBackwards = reversed;
    // A reversed read leaves the lowest sample in the last lane.
    static constexpr bool lowestLast = reversed;

    // Built by the compiler: nothing is set up on the audio thread.
    static constexpr StridedLanes lanesHold { stride, reversed };

    VF order() const { return hn::Load (DF(), lanesHold.order); }

    VF inOrder (VF products) const
    {
        if constexpr (stride != 4 || StridedLanes::lanes == 4)
            return reversed ? hn::Reverse (DF(), products) : products;
        return hn::TableLookupLanes (products, hn::SetTableIndices (DF(), lanesHold.inOrder));
    }

    HWY_INLINE void operator() (const float* low, VI, VF& s0, VF& s1) const
    {
        const DF df;
        const int lanes = (int) hn::Lanes (df);
        auto cells = [&] (int at) { return hn::LoadU (df, low + at * lanes); };
        if constexpr (stride == 2)
            hn::LoadInterleaved2 (df, low, s0, s1);
        else if constexpr (stride == 4)
        {
            // Each sample's two cells as one 64-bit lane, four samples a vector, then split.
            const hn::Repartition<uint64_t, DF> d64;
            auto pairs = [&] (int at) { return hn::BitCast (d64, cells (at)); };
            const auto x = hn::BitCast (df, hn::InterleaveLower (d64, pairs (0), pairs (1)));
            const auto y = hn::BitCast (df, hn::InterleaveLower (d64, pairs (2), pairs (3)));
            const auto lower = hn::InterleaveLower (df, x, y), upper = hn::InterleaveUpper (df, x, y);
            s0 = hn::InterleaveLower (df, lower, upper);
            s1 = hn::InterleaveUpper (df, lower, upper);
        }
        else
        {
            VF unused;
            hn::LoadInterleaved3 (df, low, s0, s1, unused);
        }
    }
};

// 2, 3 or 4 cells a sample, either way: the fraction is the run's, and each vector's cells
// follow the previous vector's. Whole vectors run without checks up to where the cells would
// wrap around the memory's end; a vector across it is left to the reference. One copy per
// window path, each with its constants in registers.
template <Window path, class Reads>
HWY_NOINLINE void renderWholeStepBy (const GrainRun& run, const RunLanes& l, float* left, float* right, Reads reads)
{
    const DF df;
    const int lanes = (int) hn::Lanes (df);
    // The run's step, known at compile time so that no division by it is left.
    constexpr int stride = Reads::cellsPerSample;
    constexpr bool reversed = Reads::readsBackwards;
    // Cells from a vector's lowest read to its highest sample's, and from one vector's to the next's.
    const int span = (lanes - 1) * stride;
    const int advance = (reversed ? -stride : stride) * lanes;
    const auto f = hn::Set (df, (float) run.fraction);
    const auto lanesF = hn::Set (df, (float) lanes);
    const auto gainL = l.halfGainL, gainR = l.halfGainR;
    // Locals: the stores into the output could alias the run as far as the compiler knows.
    const int memoryLength = run.memoryLength;
    const int count = run.count;
    const float* sums = l.sums;

    // The products of the vector whose lowest cell is low, in sample order.
    auto products = [&] (const float* low, VF window) {
        VF s0, s1;
        reads (low, hn::Zero (DI()), s0, s1);
        const auto sum = hn::Add (s0, hn::Mul (hn::Sub (s1, s0), f));
        return reads.inOrder (hn::Mul (sum, window));
    };

    auto numbers = reads.order();
    int cell = run.firstCell; // sample j's, wrapped
    for (int j = 0; j < count;)
    {
        // Vectors from j on that read within [0, memoryLength] (the guard cell included).
        const int low = reversed ? cell - span : cell;
        const int inside = low < 0 || low + span + 1 > memoryLength
                             ? 0
                             : 1 + (reversed ? low : memoryLength - (low + span + 1)) / (stride * lanes);
        const int whole = std::min (inside, (count - j) / lanes);
        if (whole > 0)
        {
            const float* at = sums + low;
            float* outL = left + j;
            float* outR = right + j;
            eachVector<path, Reads::lowestLast> (l, j, whole, numbers, [&] (VF window) {
                const auto m = products (at, window);
                hn::StoreU (hn::Add (hn::LoadU (df, outL), hn::Mul (m, gainL)), df, outL);
                hn::StoreU (hn::Add (hn::LoadU (df, outR), hn::Mul (m, gainR)), df, outR);
                at += advance;
                outL += lanes;
                outR += lanes;
            });
            j += whole * lanes;
            cell += whole * advance;
        }
        else
        {
            const int end = std::min (count, j + lanes);
            if (inside > 0)
            {
                accumulate (l, products (sums + low, windowLanesBy<path, Reads::lowestLast> (l, numbers)), left + j, right + j, end - j);
            }
            else
            {
                for (int k = j; k < end; ++k)
                    detail::renderSample (run, k, l.age, l.dt, left, right);
            }
            j += lanes;
            numbers = hn::Add (numbers, lanesF);
            cell += advance;
        }
        cell = cell >= memoryLength ? cell - memoryLength : (cell < 0 ? cell + memoryLength : cell);
    }
}

template <class Reads>
HWY_INLINE void renderWholeStep (const GrainRun& run, float* left, float* right, Reads reads)
{
    const RunLanes l (run);
    withWindowPath (l.windowPath, [&] (auto path) { renderWholeStepBy<decltype (path)::value> (run, l, left, right, reads); });
}
#endif

// Steps other than whole numbers, up to 4: each chunk of samples starts from the double
// position, and its lanes step from there in fixed point, in 32-bit integer lanes as wide as
// the float ones.
template <class Reads>
HWY_NOINLINE void renderFixedPointStep (const GrainRun& run, float* left, float* right, Reads reads)
{
    const DF df;
    const DI di;
    const int lanes = (int) hn::Lanes (df);
    const RunLanes l (run);
    const int32_t step = detail::fixedPointStep (run);
    const bool reversed = step < 0;
    const auto laneSteps = hn::Mul (hn::Iota (di, 0), hn::Set (di, step));
    const auto fractionMask = hn::Set (di, fixedPointOneInt - 1);
    const auto toFloat = hn::Set (df, 1.0f / (float) fixedPointOne);
    const auto lanesF = hn::Set (df, (float) lanes);
    const int32_t vectorSpan = (int32_t) (lanes - 1) * step;
    const float age = detail::windowAge (run);
    const float dt = detail::windowStep (run);

    // Locals: the stores into the output could alias the run as far as the compiler knows.
    const int count = run.count;
    const int memoryLength = run.memoryLength;
    auto numbers = reads.order();
    for (int first = 0; first < count; first += chunkSamples)
    {
        const detail::ChunkStart start = detail::chunkStart (run, first);
        const int end = std::min (count, first + chunkSamples);
        for (int j = first; j < end; j += lanes, numbers = hn::Add (numbers, lanesF))
        {
            const int32_t p = start.position + (int32_t) (j - first) * step;
            const int32_t lowest = reversed ? p + vectorSpan : p;
            const int low = start.cell + (lowest >> fractionBits);
            const int high = start.cell + ((reversed ? p : p + vectorSpan) >> fractionBits) + 1;
            if (low < 0 || high > memoryLength)
            {
                // The vector wraps around the memory's end, once a lap.
                for (int k = j; k < std::min (end, j + lanes); ++k)
                    detail::renderSample (run, k, age, dt, left, right);
                continue;
            }

            const auto positions = hn::Add (hn::Set (di, p), laneSteps);
            const auto f = hn::Mul (hn::ConvertTo (df, hn::And (positions, fractionMask)), toFloat);
            const auto index = hn::Sub (hn::ShiftRight<fractionBits> (positions), hn::Set (di, lowest >> fractionBits));
            VF s0, s1;
            reads (l.sums + low, index, s0, s1);
            const auto sum = hn::Add (s0, hn::Mul (hn::Sub (s1, s0), f));
            accumulate (l, reads.inOrder (hn::Mul (sum, windowLanes<Reads::lowestLast> (l, numbers))), left + j, right + j, end - j);
        }
    }
}

HWY_INLINE void renderPitched (const GrainRun& run, float* left, float* right)
{
    // A vector never spans two chunks (4, 8 and 16 lanes, fixed at compile time); narrower,
    // wider or scalable ones are left to the reference.
#if HWY_TARGET == HWY_SCALAR
    renderScalar (run, left, right);
    return;
#else
    const int lanes = (int) hn::Lanes (DF());
    if (chunkSamples % lanes != 0 || lanes != (int) hn::MaxLanes (DF()))
    {
        renderScalar (run, left, right);
        return;
    }

    if (detail::isWholeStep (run.step))
    {
        switch ((int) run.step)
        {
            case 2: return renderWholeStep (run, left, right, StridedReads<2, false>());
            case 3: return renderWholeStep (run, left, right, StridedReads<3, false>());
            case 4: return renderWholeStep (run, left, right, StridedReads<4, false>());
            case -2: return renderWholeStep (run, left, right, StridedReads<2, true>());
            case -3: return renderWholeStep (run, left, right, StridedReads<3, true>());
            case -4: return renderWholeStep (run, left, right, StridedReads<4, true>());
            default: break;
        }
    }

    const int32_t step = detail::fixedPointStep (run);

    // The highest index a vector reads, in vectors of cells.
    const int64_t span = ((int64_t) (lanes - 1) * std::abs ((int64_t) step) + fixedPointOneInt - 1) >> fractionBits;
    switch (span / lanes)
    {
        case 0: return renderFixedPointStep (run, left, right, TableReads<1>());
        case 1: return renderFixedPointStep (run, left, right, TableReads<2>());
        case 2: return renderFixedPointStep (run, left, right, TableReads<3>());
        default: return renderFixedPointStep (run, left, right, TableReads<4>());
    }
#endif
}

// Entry points are static: only this file's dispatch table takes their addresses, and the
// baseline target's copies go unused.
[[maybe_unused]] static void Render (const GrainRun& run, float* left, float* right)
{
    if (run.count == 1 || ! detail::isFixedPointStep (run.step))
        renderScalar (run, left, right);
    else if (run.step == 1.0)
        renderUnitStep<true> (run, left, right);
    else if (run.step == -1.0)
        renderUnitStep<false> (run, left, right);
    else
        renderPitched (run, left, right);
}
} // namespace GrainKernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace GrainKernels
{
void renderScalar (const GrainRun& run, float* left, float* right) noexcept
{
    const float age = detail::windowAge (run);
    const float dt = detail::windowStep (run);
    for (int j = 0; j < run.count; ++j)
        detail::renderSample (run, j, age, dt, left, right);
}

const float* windowTable()
{
    static_assert (windowStride == HannWindow::segments + 1 + padding);
    static const auto padded = [] {
        std::array<float, 3 * windowStride> t {};
        const auto& table = HannWindow::table();
        std::copy (table.begin(), table.end(), t.begin());
        for (int k = 0; k + 1 < windowStride; ++k)
            t[(size_t) (windowStride + k)] = t[(size_t) k + 1] - t[(size_t) k];
        for (int k = 0; k < windowStride; ++k)
            t[(size_t) (2 * windowStride + k)] = (float) k;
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
