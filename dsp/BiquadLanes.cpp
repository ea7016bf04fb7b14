#include "dsp/BiquadLanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "dsp/DesignedFilter.h"
#include "dsp/SectionStep.h"
#include "dsp/WeightingFilters.h"

namespace
{
// Samples per pass: the interleaved lane buffer stays in the first-level cache.
constexpr int kPiece = 256;
// Sections of one lane: the cascade, and again for a filter run twice.
constexpr int kMaxChain = 2 * CDesignedFilter::kMaxSections;

template <int W>
struct Vectors
{
    typedef double Doubles __attribute__((vector_size(W * sizeof(double))));
    typedef float Floats __attribute__((vector_size(W * sizeof(float))));
};

// The chain of sections of one group: section[s][l] is section s of lane l. Lanes of different
// shapes share a group: a lane whose chain is shorter than the group's passes its samples through
// identity sections (null, in a used lane) at the end, and a first-order section (laneFirst[s][l])
// in a slot that another lane fills with a second-order one runs as a second-order section with
// zero b2 and a2 (the same sums, but for the sign of an exactly zero partial sum). firstOrder[s]
// says that every used lane's section s is of first order (or an identity). Every section's output,
// rounded to single precision, is multiplied by gain[s][l] (1 where the lane's filter applies no
// gain there: the product is then the sample itself). With scaled, the chain's output x becomes
// float(x * scale[l]) in double precision at the end. Lanes from used on are unused (output zero).
// How the sections of one slot of a group run: every lane's of first order, or of second order with
// any numerator, with b0 = 1 in every lane, or with the band-pass numerator 1 - z^-2 in every lane
// (see SectionStep.h: the products by 1 and 0 are left out).
enum SectionKind : int
{
    kKindFirst = 0,
    kKindSecond = 1,
    kKindUnitB0 = 2,
    kKindBandPass = 3,
};

template <int W>
struct Chain
{
    CIirFilter* section[kMaxChain][W];
    bool firstOrder[kMaxChain];
    SectionKind kind[kMaxChain];
    bool laneFirst[kMaxChain][W];
    float gain[kMaxChain][W];
    double scale[W];
    bool scaled;
    int length;
    int used;
};

// One section of a group while it runs: its coefficients, histories and gain in every lane.
template <int W>
struct SectionLanes
{
    using D = typename Vectors<W>::Doubles;
    using F = typename Vectors<W>::Floats;
    D b0, b1, b2, a1, a2;
    SecondOrderState<D> second;
    FirstOrderState<D> first;
    F g;
};

template <int W>
__attribute__((always_inline)) inline void LoadSection(const Chain<W>& chain, int s, SectionLanes<W>& q)
{
    for (int l = 0; l < W; ++l)
    {
        const CIirFilter* f = chain.section[s][l];
        const double* b = f ? f->GetB() : nullptr;
        const double* a = f ? f->GetA() : nullptr;
        double state[4] = {0.0, 0.0, 0.0, 0.0};
        if (f)
            f->GetSectionState(state);
        const bool identity = !f && l < chain.used;
        const bool first = chain.laneFirst[s][l];
        q.b0[l] = b ? b[0] : (identity ? 1.0 : 0.0);
        q.b1[l] = b ? b[1] : 0.0;
        q.b2[l] = b && !first ? b[2] : 0.0;
        q.a1[l] = a ? a[1] : 0.0;
        q.a2[l] = a && !first ? a[2] : 0.0;
        q.second.x1[l] = q.first.x1[l] = state[0];
        q.second.x2[l] = state[1];
        q.second.y1[l] = q.first.y1[l] = state[2];
        q.second.y2[l] = state[3];
        q.g[l] = chain.gain[s][l];
    }
}

template <int W>
__attribute__((always_inline)) inline void StoreSection(const Chain<W>& chain, int s, int used,
                                                        const SectionLanes<W>& q)
{
    const bool first = chain.firstOrder[s];
    for (int l = 0; l < used; ++l)
    {
        if (!chain.section[s][l])
            continue;
        // A first-order section run as a second-order one takes x1 and y1 and ignores the rest.
        const double state[4] = {first ? q.first.x1[l] : q.second.x1[l], first ? 0.0 : q.second.x2[l],
                                 first ? q.first.y1[l] : q.second.y1[l], first ? 0.0 : q.second.y2[l]};
        chain.section[s][l]->SetSectionState(state);
    }
}

// True when the section applies no gain in any lane (its products would be the samples themselves).
template <int W>
bool UnitGain(const SectionLanes<W>& q)
{
    for (int l = 0; l < W; ++l)
        if (q.g[l] != 1.0f)
            return false;
    return true;
}

// One sample of one section in place at p: the sample in single precision, the output rounded to
// single precision and multiplied by the gain (left out where every lane's gain is 1).
template <int W, int Kind, bool Gain = true>
__attribute__((always_inline)) inline void StepSection(float* p, SectionLanes<W>& q)
{
    using D = typename Vectors<W>::Doubles;
    using F = typename Vectors<W>::Floats;
    F xf;
    std::memcpy(&xf, p, sizeof(xf));
    F out;
    if constexpr (Kind == kKindFirst)
    {
        FirstOrderStep<D>(__builtin_convertvector(xf, D), q.first, q.b0, q.b1, q.a1);
        out = __builtin_convertvector(q.first.y1, F);
    }
    else
    {
        const D x = __builtin_convertvector(xf, D);
        if constexpr (Kind == kKindBandPass)
            BandPassStep<D>(x, q.second, q.a1, q.a2);
        else if constexpr (Kind == kKindUnitB0)
            SecondOrderStepUnitB0<D>(x, q.second, q.b1, q.b2, q.a1, q.a2);
        else
            SecondOrderStep<D>(x, q.second, q.b0, q.b1, q.b2, q.a1, q.a2);
        out = __builtin_convertvector(q.second.y1, F);
    }
    if constexpr (Gain)
        out *= q.g;
    std::memcpy(p, &out, sizeof(out));
}

// Two consecutive sections over n interleaved samples in one pass, the second one sample behind the
// first: their recursions are independent within a step, so the one waits for the arithmetic units
// while the other computes (each lane still sees the operations of the one-section pass, in order).
template <int W, int KindA, int KindB, bool Gain>
__attribute__((always_inline)) inline void RunPairT(float* buffer, int n, SectionLanes<W>& a,
                                                    SectionLanes<W>& b)
{
    if (n <= 0)
        return;
    StepSection<W, KindA, Gain>(buffer, a);
    float* p = buffer + W;
    for (int k = 1; k < n; ++k, p += W)
    {
        StepSection<W, KindB, Gain>(p - W, b);
        StepSection<W, KindA, Gain>(p, a);
    }
    StepSection<W, KindB, Gain>(p - W, b);
}

template <int W, int KindA, int KindB>
__attribute__((always_inline)) inline void RunPairK(float* buffer, int n, SectionLanes<W>& a,
                                                    SectionLanes<W>& b)
{
    // Most sections of a cascade apply no gain (a designed filter applies its gain after its last).
    if (UnitGain(a) && UnitGain(b))
        RunPairT<W, KindA, KindB, false>(buffer, n, a, b);
    else
        RunPairT<W, KindA, KindB, true>(buffer, n, a, b);
}

template <int W, int KindA>
__attribute__((always_inline)) inline void RunPairB(SectionKind kindB, float* buffer, int n,
                                                    SectionLanes<W>& a, SectionLanes<W>& b)
{
    switch (kindB)
    {
        case kKindFirst:
            return RunPairK<W, KindA, kKindFirst>(buffer, n, a, b);
        case kKindSecond:
            return RunPairK<W, KindA, kKindSecond>(buffer, n, a, b);
        case kKindUnitB0:
            return RunPairK<W, KindA, kKindUnitB0>(buffer, n, a, b);
        case kKindBandPass:
            return RunPairK<W, KindA, kKindBandPass>(buffer, n, a, b);
    }
}

template <int W>
__attribute__((always_inline)) inline void RunPair(SectionKind kindA, SectionKind kindB, float* buffer, int n,
                                                   SectionLanes<W>& a, SectionLanes<W>& b)
{
    switch (kindA)
    {
        case kKindFirst:
            return RunPairB<W, kKindFirst>(kindB, buffer, n, a, b);
        case kKindSecond:
            return RunPairB<W, kKindSecond>(kindB, buffer, n, a, b);
        case kKindUnitB0:
            return RunPairB<W, kKindUnitB0>(kindB, buffer, n, a, b);
        case kKindBandPass:
            return RunPairB<W, kKindBandPass>(kindB, buffer, n, a, b);
    }
}

template <int W, int Kind>
__attribute__((always_inline)) inline void RunOneK(float* buffer, int n, SectionLanes<W>& q)
{
    float* p = buffer;
    for (int k = 0; k < n; ++k, p += W)
        StepSection<W, Kind>(p, q);
}

template <int W>
__attribute__((always_inline)) inline void RunOne(SectionKind kind, float* buffer, int n, SectionLanes<W>& q)
{
    switch (kind)
    {
        case kKindFirst:
            return RunOneK<W, kKindFirst>(buffer, n, q);
        case kKindSecond:
            return RunOneK<W, kKindSecond>(buffer, n, q);
        case kKindUnitB0:
            return RunOneK<W, kKindUnitB0>(buffer, n, q);
        case kKindBandPass:
            return RunOneK<W, kKindBandPass>(buffer, n, q);
    }
}

// Samples of an unused lane.
alignas(64) constexpr float kZeros[kPiece] = {};

// The samples of four rows into four lanes of the interleaved buffer (sample k of row l at
// W k + l), four by four through transposes instead of one strided store per sample.
template <int W>
__attribute__((always_inline)) inline void Interleave4(const float* const in[4], float* buffer, int n)
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        __m128 a = _mm_loadu_ps(in[0] + k);
        __m128 b = _mm_loadu_ps(in[1] + k);
        __m128 c = _mm_loadu_ps(in[2] + k);
        __m128 d = _mm_loadu_ps(in[3] + k);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _mm_storeu_ps(buffer + W * k, a);
        _mm_storeu_ps(buffer + W * k + W, b);
        _mm_storeu_ps(buffer + W * k + 2 * W, c);
        _mm_storeu_ps(buffer + W * k + 3 * W, d);
    }
    for (; k < n; ++k)
        for (int l = 0; l < 4; ++l)
            buffer[W * k + l] = in[l][k];
}

// Four lanes of the interleaved buffer back into the rows whose pointer is set.
template <int W>
__attribute__((always_inline)) inline void Deinterleave4(const float* buffer, float* const out[4], int n)
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        __m128 a = _mm_loadu_ps(buffer + W * k);
        __m128 b = _mm_loadu_ps(buffer + W * k + W);
        __m128 c = _mm_loadu_ps(buffer + W * k + 2 * W);
        __m128 d = _mm_loadu_ps(buffer + W * k + 3 * W);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        const __m128 rows[4] = {a, b, c, d};
        for (int l = 0; l < 4; ++l)
            if (out[l])
                _mm_storeu_ps(out[l] + k, rows[l]);
    }
    for (; k < n; ++k)
        for (int l = 0; l < 4; ++l)
            if (out[l])
                out[l][k] = buffer[W * k + l];
}

// W lanes of one chain (see Chain). No fused multiply-add is allowed in here (neither target
// enables it): the sums must round as the one-lane code rounds them.
template <int W>
__attribute__((always_inline)) inline void RunGroupT(const float* const* inputs, float* const* outputs,
                                                     int used, int count, const Chain<W>& chain)
{
    alignas(64) float buffer[kPiece * W];
    for (int done = 0; done < count; done += kPiece)
    {
        const int n = std::min(kPiece, count - done);
        static_assert(W % 4 == 0);
        for (int from = 0; from < W; from += 4)
        {
            const float* in[4];
            for (int l = 0; l < 4; ++l)
                in[l] = from + l < used ? inputs[from + l] + done : kZeros;
            Interleave4<W>(in, buffer + from, n);
        }
        int s = 0;
        for (; s + 1 < chain.length; s += 2)
        {
            // LoadSection sets every lane of every field.
            SectionLanes<W> a;
            SectionLanes<W> b;
            LoadSection(chain, s, a);
            LoadSection(chain, s + 1, b);
            RunPair<W>(chain.kind[s], chain.kind[s + 1], buffer, n, a, b);
            StoreSection(chain, s, used, a);
            StoreSection(chain, s + 1, used, b);
        }
        if (s < chain.length)
        {
            SectionLanes<W> q;
            LoadSection(chain, s, q);
            RunOne<W>(chain.kind[s], buffer, n, q);
            StoreSection(chain, s, used, q);
        }
        if (!chain.scaled)
        {
            for (int from = 0; from < used; from += 4)
            {
                float* out[4];
                for (int l = 0; l < 4; ++l)
                    out[l] = from + l < used ? outputs[from + l] + done : nullptr;
                Deinterleave4<W>(buffer + from, out, n);
            }
            continue;
        }
        for (int l = 0; l < used; ++l)
        {
            float* out = outputs[l] + done;
            if (chain.scaled)
            {
                const double scale = chain.scale[l];
                for (int k = 0; k < n; ++k)
                    out[k] = static_cast<float>(buffer[k * W + l] * scale);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                    out[k] = buffer[k * W + l];
            }
        }
    }
}

// The kernel once for AVX2 and once for the SSE2 baseline, chosen at run time (not through
// target_clones: its resolvers run before a sanitiser's runtime is up).
__attribute__((target("avx2"))) void RunGroupAvx2(const float* const* inputs, float* const* outputs, int used,
                                                  int count, const Chain<4>& chain)
{
    RunGroupT<4>(inputs, outputs, used, count, chain);
}

void RunGroupSse2(const float* const* inputs, float* const* outputs, int used, int count,
                  const Chain<4>& chain)
{
    RunGroupT<4>(inputs, outputs, used, count, chain);
}

// Eight lanes in one AVX-512 register: the machines that have it have the registers for the
// histories of two sections of eight lanes. The file is built without contraction into fused
// multiply-adds, which this target would otherwise bring.
__attribute__((target("avx512f"))) void RunGroupAvx512(const float* const* inputs, float* const* outputs,
                                                       int used, int count, const Chain<8>& chain)
{
    RunGroupT<8>(inputs, outputs, used, count, chain);
}

void RunGroup(const float* const* inputs, float* const* outputs, int used, int count, const Chain<8>& chain)
{
    RunGroupAvx512(inputs, outputs, used, count, chain);
}

void RunGroup(const float* const* inputs, float* const* outputs, int used, int count, const Chain<4>& chain)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        RunGroupAvx2(inputs, outputs, used, count, chain);
    else
        RunGroupSse2(inputs, outputs, used, count, chain);
}

// Four lanes per group: with eight (two AVX2 registers per vector) the histories of a section no
// longer fit the register file, and the recursion waits on memory. With AVX-512, eight.
constexpr int kLanes = 8;
int GroupWidth()
{
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return avx512 ? 8 : 4;
}

// One lane's chain before it joins a group: its sections, the gain after each, which sections are
// of first order (bit s), and its input, output and final scale.
struct LanePlan
{
    CIirFilter* section[kMaxChain];
    float gain[kMaxChain];
    std::uint64_t firstOrder;
    int length;
    double scale;
    const float* input;
    float* output;
};
static_assert(kMaxChain <= 64);

// Appends a section to the plan; false when the chain is full or the section is neither of first
// nor of second order.
bool AppendSection(LanePlan& plan, CIirFilter& section, float gain)
{
    const bool second = section.GetNumB() == 3 && section.GetNumA() == 3;
    const bool first = section.GetNumB() == 2 && section.GetNumA() == 2;
    if ((!first && !second) || plan.length >= kMaxChain)
        return false;
    plan.section[plan.length] = &section;
    plan.gain[plan.length] = gain;
    if (first)
        plan.firstOrder |= std::uint64_t{1} << plan.length;
    ++plan.length;
    return true;
}

// Appends the sections of a designed filter that fits a lane (its cascade, again when it runs
// twice), with its gain after the last one.
bool AppendDesigned(LanePlan& plan, CDesignedFilter& filter)
{
    const int sections = filter.GetSectionCount();
    const int total = filter.m_bTwice ? 2 * sections : sections;
    for (int s = 0; s < total; ++s)
    {
        const int k = s % sections;
        if (!AppendSection(plan, s < sections ? filter.GetSection(k) : filter.GetTwiceSection(k), 1.0f))
            return false;
    }
    const double gain = filter.m_bTwice ? filter.GetGain() * filter.GetGain() : filter.GetGain();
    if (total > 0)
        plan.gain[plan.length - 1] = static_cast<float>(gain);
    return true;
}

// The plan of a bank weighting stage: the sections of its bank's filters in order, its first-order
// high-passes, the double pole, and the output factor as the final scale; false when some section
// cannot run in a lane.
bool PlanWeighting(LanePlan& plan, CBankWeightingFilter& stage)
{
    stage.PrepareForRate();
    CDesignedFilterBank& bank = stage.m_bank;
    if (bank.m_bEnabled)
        for (int c = 0; c < bank.ChannelsInUse(); ++c)
        {
            CDesignedFilter* filter = bank.m_pFilters[static_cast<std::size_t>(c)].get();
            if (!filter)
                continue;
            if (filter->m_dDesignedRate != filter->m_dSampleRate)
            {
                float none = 0.0f;
                filter->Process(&none, 0);  // designs only
            }
            if (filter->GetSectionCount() == 0)
                continue;  // a refused design passes the block as it is
            if (!CBiquadLanes::Fits(*filter) || !AppendDesigned(plan, *filter))
                return false;
        }
    for (int i = 0; i < stage.GetHighPassCount(); ++i)
        if (stage.GetHighPass(i).GetNumB() >= 1 && !AppendSection(plan, stage.GetHighPass(i), 1.0f))
            return false;
    CIirFilter& pole = stage.GetDoublePole();
    if (pole.GetNumB() >= 1 && !AppendSection(plan, pole, 1.0f))
        return false;
    plan.scale = stage.GetOutputFactor();
    return true;
}

// Runs up to W plans side by side, the shorter chains padded with identity sections and the
// first-order sections run as second-order ones where another lane's section is of second order.
template <int W>
void RunPlansT(const LanePlan* plans, int used, int count, bool scaled)
{
    Chain<W> chain{};
    std::array<const float*, W> inputs{};
    std::array<float*, W> outputs{};
    chain.length = 0;
    for (int l = 0; l < used; ++l)
        chain.length = std::max(chain.length, plans[l].length);
    chain.scaled = scaled;
    chain.used = used;
    for (int s = 0; s < chain.length; ++s)
    {
        chain.firstOrder[s] = true;
        for (int l = 0; l < used; ++l)
        {
            chain.laneFirst[s][l] = s < plans[l].length && ((plans[l].firstOrder >> s) & 1);
            chain.firstOrder[s] = chain.firstOrder[s] && (s >= plans[l].length || chain.laneFirst[s][l]);
        }
    }
    for (int s = 0; s < chain.length; ++s)
    {
        // An identity section (a shorter chain's padding) has b0 = 1 and nothing else.
        bool unitB0 = true;
        bool bandPass = true;
        for (int l = 0; l < used; ++l)
        {
            if (s >= plans[l].length)
            {
                bandPass = false;
                continue;
            }
            const double* b = plans[l].section[s]->GetB();
            unitB0 = unitB0 && b[0] == 1.0;
            bandPass = bandPass && !chain.laneFirst[s][l] && b[0] == 1.0 && b[1] == 0.0 && b[2] == -1.0;
        }
        chain.kind[s] = chain.firstOrder[s] ? kKindFirst
                        : bandPass          ? kKindBandPass
                        : unitB0            ? kKindUnitB0
                                            : kKindSecond;
    }
    for (int l = 0; l < used; ++l)
    {
        for (int s = 0; s < chain.length; ++s)
        {
            const bool own = s < plans[l].length;
            chain.section[s][l] = own ? plans[l].section[s] : nullptr;
            chain.gain[s][l] = own ? plans[l].gain[s] : 1.0f;
        }
        chain.scale[l] = plans[l].scale;
        inputs[static_cast<std::size_t>(l)] = plans[l].input;
        outputs[static_cast<std::size_t>(l)] = plans[l].output;
    }
    RunGroup(inputs.data(), outputs.data(), used, count, chain);
}

void RunPlans(const LanePlan* plans, int used, int count, bool scaled)
{
    // Four lanes or fewer go in the narrower registers: the wide ones would take as long for them.
    if (used > 4)
        RunPlansT<8>(plans, used, count, scaled);
    else
        RunPlansT<4>(plans, used, count, scaled);
}

// Collects plans and runs them in groups of kLanes, whatever their shapes (a lane left empty costs
// as much as a padded one).
class PlanGroups
{
public:
    PlanGroups(int count, bool scaled) : m_count(count), m_scaled(scaled) {}
    ~PlanGroups() { Flush(); }
    PlanGroups(const PlanGroups&) = delete;
    PlanGroups& operator=(const PlanGroups&) = delete;

    // The plan to fill for the next lane; Add then takes it.
    LanePlan& Next()
    {
        LanePlan& plan = m_plans[static_cast<std::size_t>(m_used)];
        plan.firstOrder = 0;
        plan.length = 0;
        plan.scale = 1.0;
        return plan;
    }
    void Add()
    {
        if (++m_used == m_width)
            Flush();
    }
    void Flush()
    {
        if (m_used > 0)
            RunPlans(m_plans.data(), m_used, m_count, m_scaled);
        m_used = 0;
    }

private:
    std::array<LanePlan, kLanes> m_plans{};
    int m_used = 0;
    int m_width = GroupWidth();
    int m_count;
    bool m_scaled;
};

// Plans every lane whose object is set and runs the plans in groups of kLanes; a lane that cannot
// be planned runs alone through its object's Process, at once (before the groups that were planned
// ahead of it).
template <typename LaneT, typename Object, typename Planner>
void RunLanes(std::span<const LaneT> lanes, Object* LaneT::*object, int count, bool scaled, Planner planLane)
{
    if (count <= 0)
        return;
    PlanGroups groups(count, scaled);
    for (const LaneT& lane : lanes)
    {
        Object* filter = lane.*object;
        if (!filter)
            continue;
        LanePlan& plan = groups.Next();
        if (!planLane(plan, *filter))
        {
            if (lane.output != lane.input)
                std::copy(lane.input, lane.input + count, lane.output);
            filter->Process(lane.output, count);
            continue;
        }
        plan.input = lane.input;
        plan.output = lane.output;
        groups.Add();
    }
}
}  // namespace

bool CBiquadLanes::Fits(const CDesignedFilter& filter)
{
    if (filter.m_dDesignedRate != filter.m_dSampleRate || filter.GetSectionCount() < 1)
        return false;
    for (int s = 0; s < filter.GetSectionCount(); ++s)
    {
        const CIirFilter& section = filter.GetSection(s);
        const bool second = section.GetNumB() == 3 && section.GetNumA() == 3;
        const bool first = section.GetNumB() == 2 && section.GetNumA() == 2;
        if (!second && !first)
            return false;
    }
    return true;
}

void CBiquadLanes::Run(std::span<const Lane> lanes, int count)
{
    // Lanes that fit, in groups in their order (the band filters of one set have one shape; a halving
    // filter, with its first-order sections, joins the band filters of the same rate).
    RunLanes(lanes, &Lane::filter, count, false,
             [](LanePlan& plan, CDesignedFilter& filter)
             {
                 // What Fits asks of the sections, AppendDesigned checks on its way.
                 return filter.m_dDesignedRate == filter.m_dSampleRate && filter.GetSectionCount() >= 1 &&
                        AppendDesigned(plan, filter);
             });
}

void CBiquadLanes::RunWeightings(std::span<const WeightingLane> lanes, int count)
{
    RunLanes(lanes, &WeightingLane::stage, count, true, PlanWeighting);
}
