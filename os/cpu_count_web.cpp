// The CPUs this process may use, in a browser page: one. The page's module
// is built without threads, as a page opened from the disk is not
// cross-origin isolated and so may not share memory with workers; FanOut
// then runs every piece on the calling thread. See cpu_count.h.

#include "os/cpu_count.h"

namespace vesk {

unsigned CountUsableCpus() { return 1; }

}  // namespace vesk
