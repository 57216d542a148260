/*
 * Reports a failed assertion on standard error and flushes it before abort(), so the line is not
 * lost.
 */
#include "base/Assert.h"

#include <cstdio>
#include <cstdlib>

void RAssertFail(const char *condition, const char *where, const char *unit)
{
    std::fprintf(stderr, "ASSERT failure in %s: \"%s\", file %s\n", where, condition, unit);
    std::fflush(stderr);
    std::abort();
}
