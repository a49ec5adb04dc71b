// Test support: compares the lines of a voucher (or any account lines),
// account|partner -> debit - credit, with the lines a test worked out. A
// line of less than half a cent counts as none; a missing, an extra and a
// different line each fail with `what` and the key.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace karst::testing {

inline void ExpectSameLines(const std::map<std::string, double>& gotLines, const std::map<std::string, double>& want,
                            const std::string& what)
{
    std::map<std::string, double> got;
    for (const auto& [key, net] : gotLines)
        if (std::fabs(net) >= 0.005)
            got[key] = net;
    for (const auto& [key, net] : want) {
        const auto it = got.find(key);
        if (it == got.end())
            ADD_FAILURE() << what << ": no line " << key << " of " << net;
        else
            EXPECT_NEAR(it->second, net, 0.005) << what << " " << key;
    }
    for (const auto& [key, net] : got)
        if (!want.count(key))
            ADD_FAILURE() << what << ": a line " << key << " of " << net << " that was not worked out";
}

} // namespace karst::testing
