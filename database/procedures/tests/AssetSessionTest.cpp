// The depreciation run of the fixed assets is a call per chosen card ("A")
// and one that depreciates the cards chosen ("Z"); the choice is kept
// between the calls for the session that made it. It is never taken for a
// session of another workstation (one made later where the first one's
// was, after that workstation went), nor in another account set.
#include "database/tests/TemplateFixture.h"
#include "platform/sql/Session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

using karst::sql::Session;

namespace {

struct AssetHome {
    std::filesystem::path home;
    explicit AssetHome(const std::string& name) : home(karst::database::test::TempDir() / name)
    {
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home / "data");
        for (const char* set : {"DemoA", "DemoB"})
            std::filesystem::copy_file(karst::database::test::DemoTemplate(), home / "data" / (std::string(set) + ".db"));
    }
};

int depreciation(Session& s, char kind, long long card)
{
    const int period = static_cast<int>(s.scalar("select SValue from d_SystemData where SName = 'Period'").toInt());
    char date[16];
    std::snprintf(date, sizeof date, "2026-%02d-05", period);
    return s
        .callProcedure("d_GD_CapitalDisDo;1", {{"@ckind", Variant(std::string(1, kind))},
                                               {"@Period", Variant(period)},
                                               {"@Id", Variant(card)},
                                               {"@Eid", Variant("00000")},
                                               {"@Date", Variant(std::string(date))},
                                               {"@Msg", Variant("")}})
        .returnValue;
}

long long cardId(Session& s, const char* code)
{
    return s.scalar("select Id from d_GD_Captial where PersonCode = ?", {Variant(code)}).toInt64();
}

long long runsOf(Session& s, long long card)
{
    return s
        .scalar("select count(*) from d_GD_CapitalDisCount where Cid = ? and period = "
                "(select SValue from d_SystemData where SName = 'Period')",
                {Variant(card)})
        .toInt64();
}

} // namespace

TEST(AssetSession, ACardChosenOnOneSessionIsDepreciatedByNoOtherRun)
{
    struct Case {
        const char* name;
        bool sameSet;   // false: the second run is in the other set, on the same session
    };
    const Case cases[] = {
        {"a workstation that comes after one that went without its run", true},
        {"the same workstation in another account set", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssetHome h("asset-session-" + std::to_string(++n));
        alignas(Session) unsigned char place[sizeof(Session)];
        auto* first = new (place) Session(h.home);
        first->ChangeDB("DemoA");
        ASSERT_EQ(depreciation(*first, 'A', cardId(*first, "GD001")), 0);
        Session* second = first;
        if (c.sameSet) {
            first->~Session();   // the workstation went before its run
            second = new (place) Session(h.home);
            ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(place));
            second->ChangeDB("DemoA");
        } else {
            second->ChangeDB("DemoB");
        }
        const long long gd1 = cardId(*second, "GD001"), gd2 = cardId(*second, "GD002");
        ASSERT_EQ(depreciation(*second, 'A', gd2), 0);
        ASSERT_EQ(depreciation(*second, 'Z', 0), 0);
        EXPECT_EQ(runsOf(*second, gd2), 1);
        EXPECT_EQ(runsOf(*second, gd1), 0);
        second->~Session();
    }
}
