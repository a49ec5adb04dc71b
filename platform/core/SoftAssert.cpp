/*
 * Writes a failed check to stderr and returns false, so the program runs on.
 */
#include "SoftAssert.h"

#include <cstdio>

namespace karst::Internal {

bool softAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "SOFT ASSERT: \"%s\" in %s:%d\n", condition, file, line);
    return false;
}

} // namespace karst::Internal
