// What an x86 processor, and the system on it, offer: asked of the processor
// itself (cpuid), as every compiler here can (the runtime of some has no
// __builtin_cpu_supports). Each answer is asked once. Elsewhere all false.
#pragma once

bool CpuHasSsse3();
bool CpuHasSse41();
// AVX2, with the system keeping the 256-bit registers.
bool CpuHasAvx2();
