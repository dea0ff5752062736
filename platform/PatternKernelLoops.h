#pragma once
// The vector loops of the row kernels, written once for any register width. V supplies the
// register type, its lane count and the handful of integer operations the loops use; each
// unit instantiates them with its own V, and static keeps every instantiation inside the unit
// that compiled it for its instruction set.
#include <cstdint>

#include "platform/PatternKernels.h"

namespace plm::kernels {

// Each channel times scale, shifted down by 8; a zero top byte stays zero.
template <class V>
static inline typename V::Reg ScaleLanes(typename V::Reg s, typename V::Reg scale) {
    const typename V::Reg zero = V::Zero();
    const typename V::Reg lo = V::Srli16By8(V::Mullo16(V::UnpackLo8(s, zero), scale));
    const typename V::Reg hi = V::Srli16By8(V::Mullo16(V::UnpackHi8(s, zero), scale));
    return V::PackUs16(lo, hi);
}

template <class V>
static inline void PrepareLanes(const uint32_t* subSrc, const uint32_t* addSrc, int n, int subScale,
                                int addScale, uint32_t* subOut, uint32_t* addOut) {
    using Reg = typename V::Reg;
    const Reg rgb = V::Set32(0x00FFFFFF);
    const Reg top = V::Set32(static_cast<int32_t>(0xFF000000u));
    const Reg subK = V::Set16(static_cast<int16_t>(subScale));
    const Reg addK = V::Set16(static_cast<int16_t>(addScale));
    // All ones where a pass is absent, so all its pixels count as keyed.
    const Reg subOff = V::Set32(subScale == 0 ? -1 : 0);
    const Reg addOff = V::Set32(addScale == 0 ? -1 : 0);
    int j = 0;
    for (; j + V::kLanes <= n; j += V::kLanes) {
        const Reg s = V::And(V::Load(subSrc + j), rgb);
        const Reg t = V::And(V::Load(addSrc + j), rgb);
        const Reg ks = V::Or(V::EqZero32(s), subOff);
        const Reg ka = V::Or(V::EqZero32(t), addOff);
        V::Store(subOut + j,
                 V::Or(V::AndNot(ks, ScaleLanes<V>(s, subK)), V::AndNot(V::And(ks, ka), top)));
        V::Store(addOut + j, V::AndNot(ka, ScaleLanes<V>(t, addK)));
    }
    PreparePlain(subSrc + j, addSrc + j, n - j, subScale, addScale, subOut + j, addOut + j);
}

template <class V>
static inline void BlendLanes(uint32_t* dst, const uint32_t* sub, const uint32_t* add, int n) {
    int i = 0;
    for (; i + V::kLanes <= n; i += V::kLanes)
        V::Store(dst + i,
                 V::AddsU8(V::SubsU8(V::Load(dst + i), V::Load(sub + i)), V::Load(add + i)));
    BlendPlain(dst + i, sub + i, add + i, n - i);
}

}  // namespace plm::kernels
