#pragma once
// What the processor runs, for the units that choose their AVX2 code at run time.

namespace plm {

// Asked once: the answer does not change while the program runs.
inline bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace plm
