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
    int Group = -1;    // header group of a two-level header; -1 none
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

    TKarstTButton* btnCondition = nullptr;

    // The window's conditions (with the standard captions and defaults) and
    // its 查询条件 button, which asks them again and reloads.
    void DeclareConditions(const std::vector<int>& kinds);
    // The condition box; on OK the values go to the window's fields
    // (ReadConditions) and true is returned.
    bool AskConditions();
    // Copies the condition values into the fields Refresh reads.
    virtual void ReadConditions() {}
    // A condition's value; empty when the window has no such condition.
    std::string Term(int kind) const;

    void SetColumns(const std::vector<TTradeColumn>& columns);
    // Calls the procedure and shows its rows; its answer (< 0 a refusal).
    int Load(const std::string& proc, const std::vector<std::string>& names, const std::vector<Variant>& values);
    virtual void Refresh() {}
    int RowCountOfData() const;

protected:
    // Books over a class tree (rows with ID and SONNUM): `classId` is the
    // class shown, `isList` 1 when every member under it is listed.
    // A double click on a class row of the tree opens that class (true).
    bool EnterClassRow(std::string& classId, int isList);
    // 上一级: the parent class, with the class just left as the current row.
    void LeaveClass(std::string& classId, int isList);
    // 列表: 部分列表 (the current class row; a member row is refused) or
    // 全部列表 ("00000"); false when cancelled or refused.
    bool ChooseListRoot(std::string& rootId);
};

// A window made by an opener that asks its conditions first: the window
// loaded and shown on OK, freed and nullptr when the box is cancelled.
template <class F> F* OpenAskingConditions(F* f)
{
    if (!f->AskConditions()) {
        delete f;
        return nullptr;
    }
    f->Refresh();
    f->Show();
    return f;
}

// The first and last day of the login month.
std::string LoginMonthBegin();
std::string LoginMonthEnd();

} // namespace karst::books
