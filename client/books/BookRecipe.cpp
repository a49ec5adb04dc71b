/*
 * Small building blocks for the book windows: controls placed on a window, condition lists for a
 * drill-down, steps through the id tree, and calls into the function dispatcher. Apart from the
 * picker box at the end, whose handlers share a remembered record, the helpers keep no state of
 * their own.
 */
#include "BookRecipe.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "KarstPanels.h"
#include "KarstVibGrid.h"
#include "uInterface.h"
#include "uMDIParent.h"
#include "uMsgDlg.h"
#include "uSmallDialogs.h"

#include "platform/core/StrUtils.h"

#include <memory>
#include <utility>

namespace karst::books {

TKarstTButton* ToolButton(TfrmMDIParent* f, const char* name, const char* caption, int tag, TBtnType type)
{
    return AddToolButton(f, name, caption, type, tag);
}

TKarstkPanel* AddCheckStrip(TfrmMDIParent* f)
{
    auto* strip = new TKarstkPanel(f);
    strip->Name = "pnlCheck";
    strip->Parent = f->PanelMain;
    strip->Align = alTop;
    strip->Height = 24;
    strip->Caption = "";
    return strip;
}

TSCheckBox* AddStripCheckBox(TfrmMDIParent* f, TKarstkPanel* strip, const char* name, const std::string& caption, int left,
                             int width, bool checked)
{
    auto* b = new TSCheckBox(f);
    b->Name = name;
    b->Parent = strip;
    b->Caption = caption;
    b->SetBounds(left, 3, width, 18);
    b->Checked = checked;
    return b;
}

// The setters repeat what AddTerm was given so that a term of this kind already in the list also
// ends up with the new caption, text and value, and hidden.
void AddHiddenTerm(TParamsList& list, int kind, const std::string& caption, const std::string& text,
                   const std::string& value)
{
    list.AddTerm(kind, caption, text, value, false);
    list.SetParamCaption(kind, caption);
    list.SetParamText(kind, text);
    list.SetParamValue(kind, value);
    list.SetParamVisible(kind, false);
}

std::unique_ptr<TParamsList> GoodsStockTerms(const std::string& goodsName, const std::string& goodsId,
                                             const std::string& stockName, const std::string& stockId)
{
    auto list = std::make_unique<TParamsList>();
    AddHiddenTerm(*list, TermGoods, "商品全名", goodsName, goodsId);
    AddHiddenTerm(*list, TermStock, "仓库全名", stockName, stockId);
    return list;
}

// Each level of the tree takes five characters of the id: "0000100002" gives "00001", and "00001"
// or an empty id gives the root "00000".
std::string ParentOf(const std::string& id)
{
    if (id.size() <= 5)
        return "00000";
    return id.substr(0, id.size() - 5);
}

bool CanGoUp(const std::string& id) { return id.size() > 4 && id != "00000"; }

ListScope ChooseListScope(const std::string& title, const std::string& partText, const std::string& allText)
{
    const int choice = ChooseOneOf(title, {partText, allText}, 1);
    if (choice == 1)
        return ListScope::Part;
    if (choice == 2)
        return ListScope::All;
    // Any answer other than the two offered counts as cancelled.
    return ListScope::Cancelled;
}

void SessionDigits(TColumns& columns)
{
    columns.QtyDigits = QtyDecimals;
    columns.PriceDigits = PriceDecimals;
    columns.AmountDigits = AmountDecimals;
}

void BookInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

std::string RowCell(const TVibGrid* grid, const char* field)
{
    // Data rows count from 1, so a row of 0 or less has no cell to read.
    const int row = grid->Row;
    if (row < 1)
        return {};
    return Trim(grid->GetCellByName(field, row));
}

// True tells only that the request went out; the dispatcher's own outcome is not passed back.
bool OpenBillOfRow(int bilId)
{
    if (bilId <= 0)
        return false;
    OpenFunctionByCaption(bilId, 0, "");
    return true;
}

void OpenDetailLedgerByCaption(TParamsList* list) { OpenFunctionByCaption(0, 0, "库存明细表", list); }

// Takes over the box's OnChange and OnExit, replacing handlers set earlier. The remembered id and
// name live in a shared pointer, so they outlast this call; the box is held as a plain pointer, so
// the returned function must not run after the box is gone.
std::function<std::string()> FollowPickedRecord(TSLabelBtnEdit* box,
                                                std::function<void(const std::string& id)> changed)
{
    auto picked = std::make_shared<std::pair<std::string, std::string>>();   // id, name
    // A record set with a name the box already read (a pick, or a window
    // setting its record) changes no text: the id tells.
    auto follow = [box, picked] {
        const std::string id = Trim(std::string(box->Typeid));
        // Typing leaves the id alone, so the remembered name stays: with "Main" picked and "Mai"
        // typed, leaving the box restores "Main". An empty id clears the name, and typed text then
        // goes as well.
        if (id != picked->first)
            *picked = {id, id.empty() ? std::string() : Trim(std::string(box->Text))};
        return id;
    };
    box->OnChange = [follow, changed](TObject*) { changed(follow()); };
    box->OnExit = [box, picked, follow](TObject*) {
        // Must come before the comparison, or a newly set record would have its text overwritten
        // with the previous name.
        follow();
        if (Trim(std::string(box->Text)) != picked->second)
            box->Text = picked->second;
    };
    return [picked, follow] {
        follow();
        return picked->second;
    };
}

} // namespace karst::books
