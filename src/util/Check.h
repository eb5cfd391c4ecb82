// K7_CHECK(condition): an internal invariant, one that only a mistake in our own
// code can break: a null that cannot be null, an index the caller has already
// kept in range. Never for bad input: damaged files, link messages and what a
// user types get their own errors.
//
// The check is an expression that gives the condition, so the caller writes the
// way out next to it:
//     if (!K7_CHECK(at + 4 <= size)) return;
// In the sanitizer build (K7_CHECKS_FATAL) a broken check prints the condition
// and where it is, then aborts, so that a test run stops at the mistake. In a
// release build it prints the same to the diagnostic output and the caller takes
// its way out, so the user keeps working and keeps the show.
#pragma once

namespace k7 {

// Reports a broken check; returns false (or does not return with K7_CHECKS_FATAL).
bool CheckFailed(const char* condition, const char* file, int line);

} // namespace k7

#define K7_CHECK(condition) (static_cast<bool>(condition) || ::k7::CheckFailed(#condition, __FILE__, __LINE__))
