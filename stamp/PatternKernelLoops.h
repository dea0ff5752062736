#pragma once
// The vector loops of the row kernels, written once for any register width. V supplies the
// register type, its lane count and the handful of integer operations the loops use; each
// unit instantiates them with its own V, and static keeps every instantiation inside the unit
// that compiled it for its instruction set.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "stamp/PatternKernels.h"

namespace plm::kernels {

// Each channel times scale, shifted down by 8; a zero top byte stays zero. Each byte goes to
// the high half of a 16-bit lane, so the high half of the product is already shifted.
template <class V>
static inline typename V::Reg ScaleLanes(typename V::Reg s, typename V::Reg scale) {
    const typename V::Reg zero = V::Zero();
    return V::PackUs16(V::MulhiU16(V::UnpackLo8(zero, s), scale),
                       V::MulhiU16(V::UnpackHi8(zero, s), scale));
}

// The constants of one draw's preparation.
template <class V>
struct PrepareConsts {
    using Reg = typename V::Reg;
    Reg rgb, top, subK, addK;
    PrepareConsts(int subScale, int addScale)
        : rgb(V::Set32(0x00FFFFFF)),
          top(V::Set32(static_cast<int32_t>(0xFF000000u))),
          subK(V::Set16(static_cast<int16_t>(subScale))),
          addK(V::Set16(static_cast<int16_t>(addScale))) {}
};

// The prepared subtractive and additive amounts of raw source lanes s (subtractive pattern)
// and t (additive pattern). A keyed pixel scales to zero by itself; the top byte marks the
// lanes some pass draws.
template <class V, bool SubOn, bool AddOn>
static inline void PrepareReg(typename V::Reg s, typename V::Reg t, const PrepareConsts<V>& c,
                              typename V::Reg& sub, typename V::Reg& add) {
    s = V::And(s, c.rgb);
    t = V::And(t, c.rgb);
    if constexpr (SubOn && AddOn) {
        sub = V::Or(ScaleLanes<V>(s, c.subK), V::AndNot(V::EqZero32(V::Or(s, t)), c.top));
        add = ScaleLanes<V>(t, c.addK);
    } else if constexpr (SubOn) {
        sub = V::Or(ScaleLanes<V>(s, c.subK), V::AndNot(V::EqZero32(s), c.top));
        add = V::Zero();
    } else {
        sub = V::AndNot(V::EqZero32(t), c.top);
        add = ScaleLanes<V>(t, c.addK);
    }
}

// Calls body(subOn, addOn) with the passes that are on as compile-time constants, so each
// combination gets its own loop.
template <class Body>
static inline void WithPasses(int subScale, int addScale, Body&& body) {
    if (subScale != 0 && addScale != 0)
        body(std::true_type{}, std::true_type{});
    else if (subScale != 0)
        body(std::true_type{}, std::false_type{});
    else if (addScale != 0)
        body(std::false_type{}, std::true_type{});
}

// Prepares subSrc[j] and addSrc[j] a register at a time and hands each pair to
// use(j, sub, add); returns where the whole registers end. When both passes read the same
// pixels (a tool without separate masks) each register is loaded once.
template <class V, class Use>
static inline int PrepareEachLane(const uint32_t* subSrc, const uint32_t* addSrc, int n,
                                  int subScale, int addScale, Use&& use) {
    using Reg = typename V::Reg;
    const PrepareConsts<V> c(subScale, addScale);
    int j = 0;
    WithPasses(subScale, addScale, [&](auto subOn, auto addOn) {
        constexpr bool kSub = decltype(subOn)::value, kAdd = decltype(addOn)::value;
        auto one = [&](Reg s, Reg t) {
            Reg sub, add;
            PrepareReg<V, kSub, kAdd>(s, t, c, sub, add);
            use(j, sub, add);
        };
        if (kSub && kAdd && subSrc == addSrc) {
            for (; j + V::kLanes <= n; j += V::kLanes) {
                const Reg s = V::Load(subSrc + j);
                one(s, s);
            }
            return;
        }
        for (; j + V::kLanes <= n; j += V::kLanes)
            one(kSub ? V::Load(subSrc + j) : V::Zero(), kAdd ? V::Load(addSrc + j) : V::Zero());
    });
    return j;
}

template <class V>
static inline void PrepareLanes(const uint32_t* subSrc, const uint32_t* addSrc, int n, int subScale,
                                int addScale, uint32_t* subOut, uint32_t* addOut) {
    using Reg = typename V::Reg;
    const int j =
        PrepareEachLane<V>(subSrc, addSrc, n, subScale, addScale, [&](int at, Reg sub, Reg add) {
            V::Store(subOut + at, sub);
            V::Store(addOut + at, add);
        });
    PreparePlain(subSrc + j, addSrc + j, n - j, subScale, addScale, subOut + j, addOut + j);
}

template <class V>
static inline void PrepareBlendLanes(uint32_t* dst, const uint32_t* subSrc, const uint32_t* addSrc,
                                     int n, int subScale, int addScale) {
    using Reg = typename V::Reg;
    const int i =
        PrepareEachLane<V>(subSrc, addSrc, n, subScale, addScale, [&](int at, Reg sub, Reg add) {
            V::Store(dst + at, V::AddsU8(V::SubsU8(V::Load(dst + at), sub), add));
        });
    PrepareBlendPlain(dst + i, subSrc + i, addSrc + i, n - i, subScale, addScale);
}

// PrepareBlendLanes over many rows in one call: the passes and constants are chosen once a
// stamp, not once a row, which weighs on the short rows of a small stamp.
template <class V>
static inline void PrepareBlendRowsLanes(uint32_t* dst, std::ptrdiff_t dstStride,
                                         const uint32_t* subLine, const uint32_t* addLine,
                                         std::ptrdiff_t srcStride, const int32_t* rows,
                                         int rowCount, int n, int subScale, int addScale) {
    using Reg = typename V::Reg;
    const PrepareConsts<V> c(subScale, addScale);
    const int whole = n / V::kLanes * V::kLanes;
    WithPasses(subScale, addScale, [&](auto subOn, auto addOn) {
        constexpr bool kSub = decltype(subOn)::value, kAdd = decltype(addOn)::value;
        auto eachRow = [&](auto same) {
            constexpr bool kSame = decltype(same)::value;
            for (int r = 0; r < rowCount; ++r) {
                uint32_t* d = dst + r * dstStride;
                const uint32_t* sl = subLine + rows[r] * srcStride;
                const uint32_t* al = addLine + rows[r] * srcStride;
                for (int j = 0; j < whole; j += V::kLanes) {
                    const Reg s = kSub ? V::Load(sl + j) : V::Zero();
                    const Reg t = !kAdd ? V::Zero() : kSame && kSub ? s : V::Load(al + j);
                    Reg sub, add;
                    PrepareReg<V, kSub, kAdd>(s, t, c, sub, add);
                    V::Store(d + j, V::AddsU8(V::SubsU8(V::Load(d + j), sub), add));
                }
                PrepareBlendPlain(d + whole, sl + whole, al + whole, n - whole, subScale, addScale);
            }
        };
        if (kSub && kAdd && subLine == addLine)
            eachRow(std::true_type{});
        else
            eachRow(std::false_type{});
    });
}

template <class V>
static inline void BlendLanes(uint32_t* dst, const uint32_t* sub, const uint32_t* add, int n) {
    int i = 0;
    for (; i + V::kLanes <= n; i += V::kLanes)
        V::Store(dst + i,
                 V::AddsU8(V::SubsU8(V::Load(dst + i), V::Load(sub + i)), V::Load(add + i)));
    BlendPlain(dst + i, sub + i, add + i, n - i);
}

// BlendLanes over many rows of kept prepared patterns in one call. A row of a register or more
// whose length is not a multiple of one ends with a register overlapping the one before it, in
// place of a tail of single pixels: both are blended from the pixels as they were before either
// is stored, so the lanes they share get the same value twice.
template <class V>
static inline void BlendRowsLanes(uint32_t* dst, std::ptrdiff_t dstStride, const uint32_t* prepared,
                                  std::ptrdiff_t preparedStride, std::ptrdiff_t addOffset,
                                  const int32_t* rows, int rowCount, int n) {
    using Reg = typename V::Reg;
    constexpr int kL = V::kLanes;
    if (n < kL) {
        BlendRowsPlain(dst, dstStride, prepared, preparedStride, addOffset, rows, rowCount, n);
        return;
    }
    const int whole = n / kL * kL;
    const int last = n % kL != 0 ? whole - kL : whole;
    auto one = [](Reg d, const uint32_t* sub, const uint32_t* add) {
        return V::AddsU8(V::SubsU8(d, V::Load(sub)), V::Load(add));
    };
    for (int r = 0; r < rowCount; ++r) {
        uint32_t* d = dst + r * dstStride;
        const uint32_t* sub = prepared + rows[r] * preparedStride;
        const uint32_t* add = sub + addOffset;
        int i = 0;
        for (; i < last; i += kL) V::Store(d + i, one(V::Load(d + i), sub + i, add + i));
        if (last != whole) {
            const Reg a = one(V::Load(d + i), sub + i, add + i);
            const Reg b = one(V::Load(d + n - kL), sub + n - kL, add + n - kL);
            V::Store(d + i, a);
            V::Store(d + n - kL, b);
        }
    }
}

}  // namespace plm::kernels
