#pragma once

// The digit options of the account set, read alike by every procedure that
// rounds a figure it stores or shows.

#include "ProcedureValues.h"
#include "platform/sql/Session.h"

#include <string>

namespace karst::database {

// The places the option `name` ("NumDigit", "PriceDigit", "AmountDigit", ...)
// keeps; 2 where it is not set to a whole number in range.
inline int SystemDigits(karst::sql::Session& s, const char* name)
{
    return procDigits(
        procTextUntrimmed(s.scalar("select SValue from d_SystemData where SName = ?", {Variant(std::string(name))})));
}

} // namespace karst::database
