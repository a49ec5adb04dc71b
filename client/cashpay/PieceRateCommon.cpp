/*
 * Gathers what the piece-rate windows have in common: one procedure call, dialog and tool bar
 * buttons, messages for result codes, two dependent drop-down lists and the checks on production
 * dates. The lists work as a pair: FillPieceRateClasses stores each class id beside its item, and
 * FillPieceRateOrders reads the id of the selected class back to query its orders. Apart from one
 * flag for the client's build, nothing is kept between calls.
 */
#include "PieceRateCommon.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "uClientDataSet.h"
#include "uDialogParent.h"
#include "uMDIParent.h"
#include "uMsgDlg.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

namespace karst::cashpay {

namespace {
// One flag for the whole process, false until the setter is called.
bool pieceRateSecondBuild = false;
}

int PieceRateCall(const char* mode, int id, const std::string& eid, const std::string& begin, const std::string& end,
                  const std::string& date, int oid, double num, double amount, TClientDataSet* ds)
{
    // Names and values are matched by position, so a parameter added or moved here must be added
    // or moved in `values` too.
    static const TProcNames names = {"@szMode", "@szID",  "@szEID", "@szDateBegin", "@szDateEnd",
                                     "@szDate", "@szOID", "@szNum", "@szAmount"};
    const TProcValues values = {Variant(mode), Variant(id),  Variant(eid), Variant(begin), Variant(end),
                                Variant(date), Variant(oid), Variant(num), Variant(amount)};
    // A data set makes the call a query whose rows land in it; without one the procedure is only
    // executed. The integer result comes back either way.
    return ds ? DmOpenProc("d_Gz_PieceRate;1", names, values, ds) : DmExecuteProc("d_Gz_PieceRate;1", names, values);
}

// Hands the new buttons back through the two references. No click handlers are set, so the caller
// must attach them. With left 120 the second button begins at 210, 15 past the end of the first.
void PieceRateOkCancel(TfrmDialogParent* f, int left, TSBitbtn*& ok, TSBitbtn*& cancel)
{
    ok = new TSBitbtn(f);
    ok->Name = "btnOk";
    ok->Parent = f->BottomPanle;
    ok->Caption = "确定";
    ok->SetBounds(left, 8, 75, 25);
    cancel = new TSBitbtn(f);
    cancel->Name = "btnCancel";
    cancel->Parent = f->BottomPanle;
    cancel->Caption = "取消";
    cancel->Cancel = true;
    cancel->SetBounds(left + 90, 8, 75, 25);
}

TKarstTButton* PieceRateButton(TfrmMDIParent* f, const char* name, const char* caption, TBtnType type)
{
    auto* b = new TKarstTButton(f);
    b->Name = name;
    b->Parent = f->ToolBar;
    if (type != tbtNone)
        b->BtnType = type;
    b->DefaultCaption = false;
    b->Caption = caption;
    return b;
}

void PieceRateInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

bool PieceRateAsk(const std::string& text) { return ShowMsgDlg(text, "", mkConfirmation, {mbYes, mbNo}) == mrYes; }

// The map is asked first, so it can replace the general text for a negative code and can also give
// a text to 0 or a positive one. With -5 not in the map, the text ends in the code -5.
std::string PieceRateFailure(int rc, const std::map<int, std::string>& known)
{
    const auto it = known.find(rc);
    if (it != known.end())
        return it->second;
    if (rc < 0)
        return "数据操作失败!(错误编码：" + std::to_string(rc) + ")";
    return {};
}

bool PieceRateReport(int rc, const std::map<int, std::string>& known)
{
    const std::string text = PieceRateFailure(rc, known);
    // Only the text decides: a code mapped to an empty message counts as success.
    if (text.empty())
        return true;
    PieceRateInfo(text);
    return false;
}

// Asks whether the set is empty before touching a field, so callers may use it straight after a
// query that found nothing.
std::string PieceRateField(TClientDataSet* ds, const char* name)
{
    if (!ds || ds->IsEmpty())
        return {};
    TField* f = ds->FindField(name);
    return f && !f->IsNull() ? Trim(f->AsString()) : std::string();
}

void FillPieceRateClasses(TSCustomLabelComBox* box)
{
    box->Items->Clear();
    TSClientDataSet ds;
    DmOpenSQL("select * from d_Gz_WorkClass where Id in(select Wid from d_Gz_WorkOrder) order by PerSonCode", &ds);
    int i = 0;
    // The counter moves together with the records, because the id has to be stored under the index
    // its item just received.
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        box->Items->Add(PieceRateField(&ds, "FullName"));
        box->SetItemValue(1, i, PieceRateField(&ds, "id"));
    }
}

bool FillPieceRateOrders(TSCustomLabelComBox* classes, TSCustomLabelComBox* orders)
{
    const int ci = classes->ItemIndex;
    if (ci < 0)
        return false;
    // The id goes through an integer before it is put into the SQL text, so only a number can
    // appear there.
    const int cid = StrToIntLoose(classes->GetItemValue(1, ci));
    TSClientDataSet ds;
    DmOpenSQL("select * from d_Gz_WorkOrder where Wid = " + std::to_string(cid) + " order by PerSonCode", &ds);
    // This test comes before the clearing, which is why a class without orders leaves the old list
    // in place.
    if (ds.IsEmpty())
        return false;
    orders->Items->Clear();
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        orders->Items->Add(PieceRateField(&ds, "name"));
        orders->SetItemValue(1, i, PieceRateField(&ds, "id"));
        orders->SetItemValue(2, i, PieceRateField(&ds, "Price"));
    }
    return true;
}

// Takes the first exact match. When nothing matches, the present selection stays as it was.
bool SelectPieceRateItem(TSCustomLabelComBox* box, const std::string& text)
{
    for (int i = 0; i < box->Items->Count(); ++i)
        if (box->Items->Strings(i) == text) {
            box->ItemIndex = i;
            return true;
        }
    return false;
}

// Comparing text follows the calendar only if all three dates are written year first with
// zero-padded months and days; an unpadded month 5 would sort after month 12.
bool PieceRateDateInPeriod(const std::string& date, const std::string& begin, const std::string& end)
{
    return !date.empty() && date >= begin && date <= end;
}

std::string PieceRateDefaultDate(const std::string& begin, const std::string& end)
{
    return PieceRateDateInPeriod(LoginDateText, begin, end) ? LoginDateText : begin;
}

std::string PieceRateDateMessage(const std::string& begin, const std::string& end)
{
    return "生产日期应该在本会计期间内，起止时间为从【" + begin + "】到【" + end + "】！";
}

std::string PieceRateFigureText(char kind, double x)
{
    // Its shortest text of 15 significant digits is the figure the typed
    // factors give; that text is rounded to the kind's decimals.
    std::string out;
    // The product of 0.7 and 0.35 becomes the text 0.245 and is read back from it, which drops the
    // error beyond the fifteenth digit before rounding. Rounding x directly would bring that error
    // back. Any kind other than 'N' is read with the amount format.
    RoundByKindToStr(kind, out, StrToFloatLoose(FloatToStr(x), kind == 'N' ? QtyFormat : AmountFormat));
    return out;
}

void SetPieceRateSecondBuild(bool second) { pieceRateSecondBuild = second; }
bool PieceRateSecondBuild() { return pieceRateSecondBuild; }

} // namespace karst::cashpay
