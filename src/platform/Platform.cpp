/*
 * Physical memory is the page count times the page size from sysconf, or 0 when either call fails.
 */
#include "platform/Platform.h"

#include <unistd.h>

namespace RPlatform {

uint64_t PhysicalMemory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(size);
}

} // namespace RPlatform
