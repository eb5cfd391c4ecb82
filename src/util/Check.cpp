/*
 * Prints a broken K7_CHECK to stderr, then aborts in the K7_CHECKS_FATAL build or returns false so
 * that the macro gives false.
 */
#include "util/Check.h"

#include <cstdio>
#include <cstdlib>

namespace k7 {

bool CheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "internal check failed: %s (%s:%d)\n", condition, file, line);
#ifdef K7_CHECKS_FATAL
    std::abort();
#else
    return false;
#endif
}

} // namespace k7
