// What the options dialog sends when it is confirmed, without its window:
// the named values, the switch pages and the switch hook, in the dialog's
// order, as statements of one batch. The batch runs in one transaction on
// the server, so a statement that fails leaves every option as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace karst::system {

struct TSystemSetSave {
    // Named values written first, in this order.
    std::vector<std::pair<std::string, std::string>> Values;
    // Per switch page, its rows: the switch number (ConId) and whether it is ticked.
    std::vector<std::vector<std::pair<int, bool>>> Pages;
    // Named values written after the switches ("Length1".."Length9", "AuToSum").
    std::vector<std::pair<std::string, std::string>> LateValues;
};

// " EXEC d_Set_Systemdata @szName='name', @szValue='value'" with the
// quotes inside the texts doubled.
std::string SetSystemDataStatement(const std::string& name, const std::string& value);
// The statements in the order they run: the values, one
// "  Update d_SystemCon SET Stats=1  where ConId=5" per switch row page by
// page, " EXEC d_ExecSetSystemCon", then the late values.
std::vector<std::string> SystemSetStatements(const TSystemSetSave& save);
// The statements as one text for the server (one per line).
std::string JoinStatements(const std::vector<std::string>& statements);

} // namespace karst::system
