/*
 * Turns the collected options into SQL statements and joins them into one text for a single call.
 * The order is fixed: values, switches, the d_ExecSetSystemCon call, then the late values.
 */
#include "uSystemSetSave.h"

#include "KarstOther.h"

#include "platform/core/Format.h"

namespace karst::system {

// Name and value both go through QuotedSQL, so a quote typed into a company name stays inside its
// literal.
std::string SetSystemDataStatement(const std::string& name, const std::string& value)
{
    std::string qn, qv;
    QuotedSQL(name, qn);
    QuotedSQL(value, qv);
    return " EXEC d_Set_Systemdata @szName=" + qn + ", @szValue=" + qv;
}

std::vector<std::string> SystemSetStatements(const TSystemSetSave& save)
{
    std::vector<std::string> out;
    for (const auto& [name, value] : save.Values)
        out.push_back(SetSystemDataStatement(name, value));
    for (const auto& page : save.Pages)
        for (const auto& [conId, on] : page)
        {
            std::string sql = "  Update d_SystemCon SET Stats=";
            sql += on ? "1" : "0";
            sql += "  where ConId=";
            sql += IntToStr(conId);
            out.push_back(sql);
        }
    // Runs after the last switch update, so it finds the new Stats.
    out.push_back(" EXEC d_ExecSetSystemCon");
    for (const auto& [name, value] : save.LateValues)
        out.push_back(SetSystemDataStatement(name, value));
    return out;
}

std::string JoinStatements(const std::vector<std::string>& statements)
{
    std::string s;
    for (const auto& st : statements) {
        // The line break goes between statements only; an empty list gives an empty text.
        if (!s.empty())
            s += '\n';
        s += st;
    }
    return s;
}

} // namespace karst::system
