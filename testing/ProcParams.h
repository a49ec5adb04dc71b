// Test support: the parameter packets of a procedure call as a workstation
// sends them (one [name, value, type, direction] array per parameter) and
// the values read back from the packet of its output parameters.
#pragma once

#include "platform/core/StrUtils.h"
#include "platform/core/Variant.h"

#include <string>
#include <utility>
#include <vector>

namespace karst::testing {

inline Variant ProcParams(std::vector<std::pair<std::string, Variant>> items)
{
    std::vector<Variant> out;
    for (auto& [name, value] : items)
        out.push_back(Variant::array(std::vector<Variant>{Variant(name), value, Variant(), Variant()}));
    return Variant::array(std::move(out));
}

// The value of a named parameter in an output packet (name case ignored);
// Empty when absent.
inline Variant OutParam(const Variant& packet, const std::string& name)
{
    if (!packet.isArray())
        return {};
    for (const auto& e : packet.items())
        if (SameText(e[0].toString(), name))
            return e[1];
    return {};
}

} // namespace karst::testing
