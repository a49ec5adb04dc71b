// The opener table: every window the module dispatcher can open is a named
// entry here ("OpenBilBuySale", "OpenGoodsStatus", ...), filled by the
// subsystem that builds the window when it starts. An entry that nobody has
// filled yet answers the operator with "该功能正在开发中..." and opens
// nothing, so a menu item of a subsystem still being built never crashes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The arguments an opener may take; each opener reads the ones it declares
// (bill type and id, a kind character, a condition list, texts in and out).
struct TOpenerArgs {
    int BilType = 0;
    int BilId = 0;
    char Kind = ' ';
    void* Params = nullptr;        // the caller's condition list (TParamsList), or none
    std::string* Text1 = nullptr;  // in/out texts (the stock alarm's warehouse id and name)
    std::string* Text2 = nullptr;
};

// True when the window was opened (for the silent posts: when the bill was posted).
using TOpener = std::function<bool(const TOpenerArgs&)>;

inline constexpr const char* NotBuiltMessage = "该功能正在开发中...";

class TOpenerTable {
public:
    // The one table of the program, holding every known opener name.
    static TOpenerTable& Instance();

    // Fills (or replaces) the entry; a name not listed yet is added.
    void Register(std::string_view name, TOpener opener);
    // Empties the entry again (tests).
    void Unregister(std::string_view name);
    bool Known(std::string_view name) const;
    bool Built(std::string_view name) const;
    // Runs the opener. An entry not filled, or a name not known, shows
    // NotBuiltMessage and returns false. Errors of the opener are not caught.
    bool Open(std::string_view name, const TOpenerArgs& args = {}) const;
    std::vector<std::string> Names() const;

private:
    TOpenerTable();
    std::map<std::string, TOpener, std::less<>> openers_;
};
