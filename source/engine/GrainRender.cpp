#include "engine/GrainVoices.h"

#include "engine/HannWindow.h"

#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
    #define QUORVEL_GRAIN_AVX2 1
    #include <immintrin.h>
#else
    #define QUORVEL_GRAIN_AVX2 0
#endif

namespace
{
inline void prefetch (const float* address) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch (address);
#else
    (void) address;
#endif
}

// Hundreds of grains are too many streams for the hardware prefetcher, so each grain asks for
// the cells it reaches a few samples from now: one cache line of channel sums.
constexpr double prefetchCells = 16.0;

inline double wrapOnce (double cell, double length) noexcept
{
    return cell < 0.0 ? cell + length : (cell >= length ? cell - length : cell);
}

// One grain, one sample. The arithmetic is the reference the vector path reproduces lane by lane.
// Returns the grain's mono sample before panning.
inline float grainSample (GrainVoices& v, int i, const GrainMemoryView& memory, const float* windowPairs) noexcept
{
    const double position = v.position[(size_t) i];
    const double q = position < memory.writeHead ? position : memory.writeHead;
    double floorQ = (double) (int64_t) q; // floor without a library call
    if (floorQ > q)
        floorQ -= 1.0;
    const float f = (float) (q - floorQ);

    // Reads lie less than a lap behind the write head, so one add wraps them; the division is
    // only a safety net for anything else.
    const double lengthD = (double) memory.length;
    double rel = floorQ - memory.lapStart;
    if (rel < 0.0)
        rel += lengthD;
    int64_t cell;
    if (rel >= 0.0 && rel < lengthD)
        cell = (int64_t) rel;
    else
    {
        cell = (int64_t) floorQ % memory.length;
        if (cell < 0)
            cell += memory.length;
    }

    const double step = v.step[(size_t) i];
    prefetch (memory.sums + (int64_t) wrapOnce ((double) cell + (step > 0.0 ? prefetchCells : -prefetchCells), lengthD));

    // Left + right, interpolated once: the grain is mono.
    const float* sums = memory.sums + cell;
    const float sum = sums[0] + (sums[1] - sums[0]) * f;

    const float t = (float) (v.age[(size_t) i] * v.invLength[(size_t) i]) * (float) HannWindow::segments;
    int j = (int) t;
    j = j < 0 ? 0 : (j > HannWindow::segments - 1 ? HannWindow::segments - 1 : j);
    float between = t - (float) j;
    between = between < 0.0f ? 0.0f : (between > 1.0f ? 1.0f : between);
    const float* pair = windowPairs + 2 * j;
    const float w = pair[0] + pair[1] * between;

    v.position[(size_t) i] = position + step;
    v.age[(size_t) i] += 1.0;
    return 0.5f * sum * w;
}

inline void renderOne (GrainVoices& v, int i, const GrainMemoryView& memory, const float* windowPairs, float* lane) noexcept
{
    const float m = grainSample (v, i, memory, windowPairs);
    lane[0] += m * v.gains[(size_t) (2 * i)];
    lane[1] += m * v.gains[(size_t) (2 * i + 1)];
}

inline bool anyFinished (const GrainVoices& v, int from, int to) noexcept
{
    bool finished = false;
    for (int i = from; i < to; ++i)
        finished |= ! (v.length[(size_t) i] > v.age[(size_t) i]);
    return finished;
}
} // namespace

namespace GrainRender
{
bool renderScalar (GrainVoices& voices, const GrainMemoryView& memory, const float* windowPairs, Lanes& lanes) noexcept
{
    // Local accumulators stay in registers; the stripes match the vector path's lanes.
    float acc[8] = { lanes[0], lanes[1], lanes[2], lanes[3], lanes[4], lanes[5], lanes[6], lanes[7] };
    const float* gains = voices.gains.data();
    const int groups = voices.count & ~3;

    for (int i = 0; i < groups; i += 4)
    {
        for (int k = 0; k < 4; ++k)
        {
            const float m = grainSample (voices, i + k, memory, windowPairs);
            acc[2 * k] += m * gains[2 * (i + k)];
            acc[2 * k + 1] += m * gains[2 * (i + k) + 1];
        }
    }

    for (int k = 0; k < 8; ++k)
        lanes[k] = acc[k];
    for (int i = groups; i < voices.count; ++i)
        renderOne (voices, i, memory, windowPairs, lanes + 2 * (i & 3));

    return anyFinished (voices, 0, voices.count);
}

#if QUORVEL_GRAIN_AVX2
// Address arithmetic in integers: the cell may be just outside the lane.
inline void prefetchCell (std::uintptr_t sums, int32_t cell) noexcept
{
    _mm_prefetch (reinterpret_cast<const char*> (sums + (std::uintptr_t) ((std::intptr_t) cell * (std::intptr_t) sizeof (float))), _MM_HINT_T0);
}

__attribute__ ((target ("avx2"))) bool renderAvx2 (GrainVoices& v, const GrainMemoryView& memory, const float* windowPairs, Lanes& lanes) noexcept
{
    const __m256d writeHead = _mm256_set1_pd (memory.writeHead);
    const __m256d lapStart = _mm256_set1_pd (memory.lapStart);
    const __m256d lengthD = _mm256_set1_pd ((double) memory.length);
    const __m256d zeroD = _mm256_setzero_pd();
    const __m256d oneD = _mm256_set1_pd (1.0);
    const __m256d ahead = _mm256_set1_pd (prefetchCells);
    const __m256d behind = _mm256_set1_pd (-prefetchCells);
    const __m128 segments = _mm_set1_ps ((float) HannWindow::segments);
    const __m128i lastSegment = _mm_set1_epi32 (HannWindow::segments - 1);
    const __m128 zeroF = _mm_setzero_ps();
    const __m128 oneF = _mm_set1_ps (1.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m256i pairUp = _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i firstsThenSeconds = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
    // Two neighbouring floats read as one 8-byte gather element; sums at any cell (scale 4),
    // window pairs at even indices (scale 8).
    const auto* sumPairs = reinterpret_cast<const double*> (memory.sums);
    const auto* weightPairs = reinterpret_cast<const double*> (windowPairs);

    __m256 acc = _mm256_loadu_ps (lanes);
    bool finished = false;
    const int groups = v.count & ~3;

    for (int i = 0; i < groups; i += 4)
    {
        const __m256d position = _mm256_load_pd (v.position.data() + i);
        const __m256d step = _mm256_load_pd (v.step.data() + i);
        const __m256d q = _mm256_blendv_pd (writeHead, position, _mm256_cmp_pd (position, writeHead, _CMP_LT_OQ));
        const __m256d floorQ = _mm256_floor_pd (q);

        __m256d rel = _mm256_sub_pd (floorQ, lapStart);
        rel = _mm256_add_pd (rel, _mm256_and_pd (_mm256_cmp_pd (rel, zeroD, _CMP_LT_OQ), lengthD));
        const __m256d inside = _mm256_and_pd (_mm256_cmp_pd (rel, zeroD, _CMP_GE_OQ), _mm256_cmp_pd (rel, lengthD, _CMP_LT_OQ));

        if (_mm256_movemask_pd (inside) != 0xF)
        {
            // A read outside the usual lap: the scalar path has the safety net.
            _mm256_storeu_ps (lanes, acc);
            for (int k = i; k < i + 4; ++k)
                renderOne (v, k, memory, windowPairs, lanes + 2 * (k & 3));
            acc = _mm256_loadu_ps (lanes);
            finished |= anyFinished (v, i, i + 4);
            continue;
        }

        const __m128i cell = _mm256_cvttpd_epi32 (rel);

        // Prefetch where each grain will be reading shortly. Near either end of the lane the
        // address may lie a line outside it, which a prefetch tolerates, so it is not wrapped.
        {
            const __m128i next = _mm_add_epi32 (cell, _mm256_cvttpd_epi32 (_mm256_blendv_pd (behind, ahead, _mm256_cmp_pd (step, zeroD, _CMP_GT_OQ))));
            const auto base = reinterpret_cast<std::uintptr_t> (memory.sums);
            prefetchCell (base, _mm_cvtsi128_si32 (next));
            prefetchCell (base, _mm_extract_epi32 (next, 1));
            prefetchCell (base, _mm_extract_epi32 (next, 2));
            prefetchCell (base, _mm_extract_epi32 (next, 3));
        }

        const __m256 sumAB = _mm256_permutevar8x32_ps (_mm256_castpd_ps (_mm256_i32gather_pd (sumPairs, cell, 4)), firstsThenSeconds);
        const __m128 sumA = _mm256_castps256_ps128 (sumAB);
        const __m128 sumB = _mm256_extractf128_ps (sumAB, 1);
        const __m128 f = _mm256_cvtpd_ps (_mm256_sub_pd (q, floorQ));
        const __m128 sum = _mm_add_ps (sumA, _mm_mul_ps (_mm_sub_ps (sumB, sumA), f));

        const __m256d age = _mm256_load_pd (v.age.data() + i);
        const __m128 t = _mm_mul_ps (_mm256_cvtpd_ps (_mm256_mul_pd (age, _mm256_load_pd (v.invLength.data() + i))), segments);
        const __m128i j = _mm_min_epi32 (_mm_max_epi32 (_mm_cvttps_epi32 (t), _mm_setzero_si128()), lastSegment);
        const __m128 between = _mm_min_ps (_mm_max_ps (_mm_sub_ps (t, _mm_cvtepi32_ps (j)), zeroF), oneF);
        const __m256 weightPair = _mm256_permutevar8x32_ps (_mm256_castpd_ps (_mm256_i32gather_pd (weightPairs, j, 8)), firstsThenSeconds);
        const __m128 w = _mm_add_ps (_mm256_castps256_ps128 (weightPair), _mm_mul_ps (_mm256_extractf128_ps (weightPair, 1), between));

        const __m128 m = _mm_mul_ps (_mm_mul_ps (half, sum), w);
        acc = _mm256_add_ps (acc, _mm256_mul_ps (_mm256_permutevar8x32_ps (_mm256_castps128_ps256 (m), pairUp),
                                                 _mm256_load_ps (v.gains.data() + 2 * i)));

        const __m256d newAge = _mm256_add_pd (age, oneD);
        _mm256_store_pd (v.position.data() + i, _mm256_add_pd (position, step));
        _mm256_store_pd (v.age.data() + i, newAge);
        finished |= _mm256_movemask_pd (_mm256_cmp_pd (_mm256_load_pd (v.length.data() + i), newAge, _CMP_GT_OQ)) != 0xF;
    }

    _mm256_storeu_ps (lanes, acc);
    for (int i = groups; i < v.count; ++i)
        renderOne (v, i, memory, windowPairs, lanes + 2 * (i & 3));
    return finished || anyFinished (v, groups, v.count);
}

bool avx2Available() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available;
}
#else
bool renderAvx2 (GrainVoices& voices, const GrainMemoryView& memory, const float* windowPairs, Lanes& lanes) noexcept
{
    return renderScalar (voices, memory, windowPairs, lanes);
}

bool avx2Available() noexcept
{
    return false;
}
#endif
} // namespace GrainRender
