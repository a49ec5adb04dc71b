// A broken invariant in the client must not end the operator's session:
// KARST_CHECK logs the file, line and condition to stderr and lets the
// caller recover (it evaluates to the condition's value).
#pragma once

namespace karst::Internal {
bool softAssertFailed(const char* condition, const char* file, int line);
}

#define KARST_CHECK(cond) ((cond) ? true : ::karst::Internal::softAssertFailed(#cond, __FILE__, __LINE__))
