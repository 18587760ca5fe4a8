#include "app/memory_tuning.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace MemoryTuning {

void apply()
{
#ifdef __GLIBC__
    // Setting it fixes it: glibc stops moving the threshold on its own.
    ::mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

} // namespace MemoryTuning
