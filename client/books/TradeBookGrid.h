// What the trade book windows share: a window with one grid filled from a
// procedure, its columns given as a table, and the period they start on
// (the login month).
#pragma once

#include "uMDIParent.h"

#include "platform/core/Variant.h"

#include <string>
#include <vector>

class TVibGrid;

namespace karst::books {

struct TTradeColumn {
    const char* Field;
    const char* Caption;
    int Kind;          // colkind
    bool Sum = false;
    bool Visible = true;
};

// A book window of one grid, loaded by one procedure call.
class TfrmTradeGrid : public TfrmMDIParent {
public:
    TfrmTradeGrid(const std::string& title, TComponent* AOwner);
    TVibGrid* GrdMain = nullptr;
    TKarstTButton* btnRefresh = nullptr;
    TKarstTButton* btnPrint = nullptr;
    TKarstTButton* tbtClose = nullptr;
    std::string ReportName;

    void SetColumns(const std::vector<TTradeColumn>& columns);
    // Calls the procedure and shows its rows; its answer (< 0 a refusal).
    int Load(const std::string& proc, const std::vector<std::string>& names, const std::vector<Variant>& values);
    virtual void Refresh() {}
    int RowCountOfData() const;
};

// The first and last day of the login month.
std::string LoginMonthBegin();
std::string LoginMonthEnd();

} // namespace karst::books
