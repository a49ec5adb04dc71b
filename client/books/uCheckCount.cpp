#include "uCheckCount.h"

#include "BookDrafts.h"
#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uSysComn.h"

#include "platform/core/Format.h"

#include <cmath>

using namespace karst::books;

TfrmCheckCountDetail::TfrmCheckCountDetail(TComponent* AOwner) : TfrmTradeGrid("库存盘点", AOwner)
{
    Name = "frmCheckCountDetail";
    ReportName = "库存盘点";
    CountDate = LoginDateText;
    OperatorId = OperatorID;
    auto* save = ToolButton(this, "btnSave", "保存", 0, tbtNone);
    auto* drafts = ToolButton(this, "btnDraft", "生成草稿", 0, tbtNone);
    save->OnClick = [this](TObject*) { Save(); };
    drafts->OnClick = [this](TObject*) {
        for (const std::string& t : MakeDrafts())
            BookInfo(t);
    };
    SetColumns({{"GID", "商品ID", colkind::Text, false, false},
                {"Num", "账面数量", colkind::Qty, true},
                {"CNum", "盘点数量", colkind::Qty, true},
                {"YKNum", "盈亏数量", colkind::Qty, true},
                {"Price", "成本单价", colkind::Price, false, CanViewCost}});
}

TfrmCheckCountDetail::~TfrmCheckCountDetail() { Release(); }

void TfrmCheckCountDetail::Release()
{
    if (Mid <= 0)
        return;
    TParams outs;
    DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                  {Variant(Mid), Variant(OperatorId), Variant(OperatorId), Variant("R")}, &outs);
}

bool TfrmCheckCountDetail::LoadGoods(const std::string& gid)
{
    if (Sid.empty()) {
        BookInfo(CountNoStockMessage);
        return false;
    }
    TSClientDataSet ds;
    DmOpenProc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind"},
               {Variant(0), Variant(Sid), Variant(gid), Variant("G")}, &ds);
    Lines.clear();
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            TCountLine l;
            l.Gid = ds.FieldByName("ID")->AsString();
            TParams outs;
            DmExecuteProc("d_CheckCountNum;1", {"@szSid", "@szGid", "@szDate", "@Num", "@Amount"},
                          {Variant(Sid), Variant(l.Gid), Variant(CountDate), Variant(0.0), Variant(0.0)}, &outs);
            const double num = ds.FieldByName("Num")->AsFloat() - outs.ParamByName("@Num").AsFloat();
            const double amount = ds.FieldByName("Amount")->AsFloat() - outs.ParamByName("@Amount").AsFloat();
            l.Num = num;
            l.CNum = num;
            l.Price = std::abs(num) > 1e-9 ? amount / num : 0.0;
            Lines.push_back(l);
        }
    ShowLines();
    return true;
}

bool TfrmCheckCountDetail::OpenCount(int mid)
{
    TParams outs;
    const int rc = DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                                 {Variant(mid), Variant(OperatorId), Variant(OperatorId), Variant("C")}, &outs);
    if (rc == -1) {
        BookInfo(CountHeldMessage);
        return false;
    }
    if (rc < 0)
        return false;
    Mid = mid;
    TSClientDataSet ds;
    DmOpenProc("d_Jxc_CheckCountDetail;1", {"@nMid", "@Sid", "@Gid", "@cKind"},
               {Variant(mid), Variant(Sid), Variant(""), Variant("")}, &ds);
    Lines.clear();
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next())
            Lines.push_back({ds.FieldByName("GID")->AsString(), ds.FieldByName("Num")->AsFloat(),
                             ds.FieldByName("CNum")->AsFloat(), ds.FieldByName("Price")->AsFloat()});
    ShowLines();
    return true;
}

void TfrmCheckCountDetail::SetCounted(const std::string& gid, double counted)
{
    for (TCountLine& l : Lines)
        if (l.Gid == gid)
            l.CNum = counted;
    ShowLines();
}

bool TfrmCheckCountDetail::Save()
{
    if (Sid.empty()) {
        BookInfo(CountNoStockMessage);
        return false;
    }
    const bool isNew = Mid <= 0;
    if (isNew && FullName.empty())
        FullName = OperatorName + "盘点数据(" + CountDate + ")";
    TParams outs;
    const std::vector<std::string> names{"@MID", "@FullName", "@Sid", "@Date", "@EId", "@ModiDate", "@ModiEId",
                                         "@Memo", "@Tag", "@cKind"};
    int rc = DmExecuteProc("d_Jxc_SaveCheckCount", names,
                           {Variant(Mid), Variant(FullName), Variant(Sid), Variant(CountDate), Variant(OperatorId),
                            Variant(LoginDateText), Variant(OperatorId), Variant(""), Variant(0),
                            Variant(isNew ? "A" : "E")},
                           &outs);
    if (rc == -1) {
        BookInfo(CountHeldMessage);
        return false;
    }
    const int mid = isNew ? outs.ParamByName("@MID").AsInteger() : Mid;
    if (rc < 0 || mid <= 0) {
        BookInfo("盘点单保存失败！");
        return false;
    }
    Mid = mid;
    DmExecuteSQL("delete from d_checkCountDetail where Mid = " + std::to_string(mid));
    for (const TCountLine& l : Lines) {
        TParams o;
        rc = DmExecuteProc("d_Jxc_SaveCheckCountDetail",
                           {"@MID", "@Gid", "@Block", "@Num", "@CNum", "@BlockNo", "@Price", "@CostKind", "@OutDate",
                            "@Date"},
                           {Variant(mid), Variant(l.Gid), Variant(""), Variant(l.Num), Variant(l.CNum), Variant(0),
                            Variant(l.Price), Variant("0"), Variant(""), Variant(CountDate)},
                           &o);
        if (rc < 0) {
            BookInfo("盘点单保存失败！");
            return false;
        }
    }
    rc = DmExecuteProc("d_Jxc_SaveCheckCount", {"@MID", "@EId", "@ModiEId", "@cKind"},
                       {Variant(mid), Variant(OperatorId), Variant(OperatorId), Variant("C")}, &outs);
    if (rc == -1) {
        BookInfo(CountHeldMessage);
        return false;
    }
    return true;
}

std::vector<std::string> TfrmCheckCountDetail::MakeDrafts()
{
    std::vector<std::string> told;
    TBookLines overage, loss;
    SplitCountLines(Lines, Sid, CountDate, CurrentPeriod, overage, loss);
    for (TBookLines* lines : {&overage, &loss}) {
        if (lines->Rows.empty())
            continue;
        TBookTitle t = CountDraftTitle(lines->Rows[0].BilType, Sid, CountDate, CurrentPeriod, OperatorId, *lines);
        const int rc = DmSaveBilSimple(t, *lines, 'D');
        told.push_back(DraftResultText(rc));
    }
    if (told.empty())
        told.push_back("没有盈亏，不需要生成草稿！");
    return told;
}

void TfrmCheckCountDetail::ShowLines()
{
    GrdMain->RowCount = static_cast<int>(Lines.size()) + 1;
    int r = 1;
    for (const TCountLine& l : Lines) {
        GrdMain->SetCellByName("GID", r, l.Gid);
        GrdMain->SetCellByName("Num", r, FormatFloat("0.####", l.Num));
        GrdMain->SetCellByName("CNum", r, FormatFloat("0.####", l.CNum));
        GrdMain->SetCellByName("YKNum", r, FormatFloat("0.####", l.CNum - l.Num));
        GrdMain->SetCellByName("Price", r, FormatFloat("0.####", l.Price));
        ++r;
    }
}

TfrmCheckCountDetail* OpenCheckCount()
{
    auto* f = new TfrmCheckCountDetail(Application);
    f->Show();
    return f;
}
