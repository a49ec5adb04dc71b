#pragma once

// Running a procedure's writes as one unit inside the caller's transaction.

#include "platform/sql/Session.h"

#include <utility>

namespace karst::database {

// Runs `work` under the savepoint `name`: a non-zero result undoes what it
// wrote; an error undoes it too and goes on to the caller. The savepoint is
// released either way.
template <class F>
int procAtomically(karst::sql::Session& s, const char* name, F&& work)
{
    s.savepoint(name);
    int rc = 0;
    try {
        rc = std::forward<F>(work)();
    } catch (...) {
        s.rollbackToSavepoint(name);
        s.releaseSavepoint(name);
        throw;
    }
    if (rc != 0)
        s.rollbackToSavepoint(name);
    s.releaseSavepoint(name);
    return rc;
}

} // namespace karst::database
