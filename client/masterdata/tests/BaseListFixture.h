// The fixture of the base tree list, picker, attachment and contact suites:
// a fresh demo account set per test with the administrator logged in, the
// master-data openers registered, an MDI main window for the lists, and the
// pickers' shared memory emptied.
#pragma once

#include "testing/ClientUiFixture.h"

#include "BaseListOpeners.h"
#include "KarstVibGrid.h"
#include "uBaseList.h"
#include "uOpeners.h"
#include "uSelectBaseDlg.h"

#include <memory>
#include <string>
#include <vector>

namespace masterdatatest {

class BaseListTest : public karst::testing::ClientMdiTest {
protected:
    void PrepareClient() override;

    // The row of the grid whose column holds the value; -1 when none.
    static int RowOf(TVibGrid* grid, const char* column, const std::string& value);
    // Makes that row current; fails the test when there is none.
    static void SelectRow(TVibGrid* grid, const char* column, const std::string& value);
    static std::string Cell(TVibGrid* grid, const char* column, int row);
    // The data rows of a grid (rows whose ID cell is filled).
    static int DataRows(TVibGrid* grid);

    // An opener that only records its calls.
    struct Call {
        std::string Opener;
        TOpenerArgs Args;
        std::string Text1, Text2;
    };
    void Record(const std::string& opener, bool answer = true);
    std::vector<Call> Calls;
};

} // namespace masterdatatest
