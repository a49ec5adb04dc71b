/*
 * Prepares the client before each test and gives the suites grid readers and a recording opener.
 * The grid helpers find cells by column name, compare trimmed texts and start at row 1, above
 * which lies the heading.
 */
#include "BaseListFixture.h"

#include "MasterDataOpeners.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/StrUtils.h"

namespace masterdatatest {

void BaseListTest::PrepareClient()
{
    // The openers as the program registers them (tests replace some with
    // recording ones; the next test starts from the program's again).
    RegisterMasterDataOpeners();
    LoadSystemSwitches();
    PickerLevels.fill("");
    PickerLastChoices.fill("");
}

int BaseListTest::RowOf(TVibGrid* grid, const char* column, const std::string& value)
{
    for (int r = 1; r < grid->RowCount; ++r)
        if (Trim(grid->GetCellByName(column, r)) == value)
            return r;
    return -1;
}

void BaseListTest::SelectRow(TVibGrid* grid, const char* column, const std::string& value)
{
    const int r = RowOf(grid, column, value);
    // The assertion returns from this helper only, before Row could become -1; the calling test
    // still runs on.
    ASSERT_GT(r, 0) << column << " = " << value;
    grid->Row = r;
}

std::string BaseListTest::Cell(TVibGrid* grid, const char* column, int row)
{
    return Trim(grid->GetCellByName(column, row));
}

int BaseListTest::DataRows(TVibGrid* grid)
{
    int n = 0;
    for (int r = 1; r < grid->RowCount; ++r)
        if (!Trim(grid->GetCellByName("ID", r)).empty())
            ++n;
    return n;
}

void BaseListTest::Record(const std::string& opener, bool answer)
{
    ReplaceOpener(opener, [this, opener, answer](const TOpenerArgs& a) {
        // The texts are copied at call time, since the arguments hold only pointers to them; a
        // null pointer is recorded as an empty text.
        Calls.push_back({opener, a, a.Text1 ? *a.Text1 : std::string(), a.Text2 ? *a.Text2 : std::string()});
        return answer;
    });
}

} // namespace masterdatatest
