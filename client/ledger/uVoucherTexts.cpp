/*
 * Builds the SQL text that saves a voucher and runs the server procedures that change the state of
 * a saved one. The header and line texts are put together from value helpers that each bring their
 * own leading comma, so the first value of a VALUES list is written without them. Nothing here
 * sends those texts; they go back to the caller as strings. The state changes share one call that
 * takes a mode number, while the reversal has its own procedure; both take a result of 0 as
 * success and otherwise show the server's message.
 */
#include "uVoucherTexts.h"

#include "uClientDM.h"
#include "uMsgDlg.h"

#include "platform/core/Format.h"

#include <stdexcept>

namespace karst::ledger {

std::string SqlValueStr(const std::string& text)
{
    std::string out = ",'";
    // Room for the comma and the two outer quotes; each doubled quote goes beyond that, as O'Brien
    // becomes ,'O''Brien'.
    out.reserve(text.size() + 3);
    for (char ch : text) {
        out += ch;
        if (ch == '\'')
            out += '\'';
    }
    out += '\'';
    return out;
}

std::string SqlValueInt(long long value) { return "," + std::to_string(value); }

std::string SqlValueFloat(double value) { return "," + FloatToStr(value); }

// The constructor runs this too, so a new header starts with Type "1" and both red flags "F", not
// with the empty strings of the member declarations.
void TTitleCount::Clear()
{
    BilId = 0;
    Date.clear();
    Biltype = 0;
    Type = "1";
    summary.clear();
    counttype = -1;
    No = 0;
    period = 0;
    InPutId.clear();
    sheet = 0;
    AuditorId.clear();
    CashierId.clear();
    ErrorMarkerId.clear();
    Amount = 0;
    RedBilId = 0;
    Red = "F";
    RedOld = "F";
    draft = 0;
}

// Replaces whatever the string held. The values must stay in the order of the column list, since
// SQL pairs the two by position.
void TTitleCount::GetStrTitle(std::string& out) const
{
    out = " INSERT INTO d_CW_Bilndx( Biltype,Type,SourceBilId, Date, summary,";
    out += " counttype, No, period, Red, RedOld,";
    out += "  InPutId, draft, sheet, Amount, RedBilId)VALUES(";
    out += std::to_string(Biltype);
    out += SqlValueStr(Type) + SqlValueInt(SourceBilId) + SqlValueStr(Date) + SqlValueStr(summary);
    out += SqlValueInt(counttype) + SqlValueInt(No) + SqlValueInt(period) + SqlValueStr(Red) + SqlValueStr(RedOld);
    out += SqlValueStr(InPutId) + SqlValueInt(draft) + SqlValueInt(sheet) + SqlValueFloat(Amount);
    out += SqlValueInt(RedBilId) + ")";
}

// The operator id comes from a member in most modes, so the caller sets that member and BilId
// before the call.
bool TTitleCount::check(int mode, const std::string& operatorId, const std::string& prefix)
{
    TParams out;
    const int rc = DmExecuteProc("D_CW_Check;1",
                                 {"@nMode", "@nBilID", "@InPutID", "@szBegindate", "@szEnddate", "@ErrorMessage"},
                                 {Variant(mode), Variant(BilId), Variant(operatorId), Variant(""), Variant(""),
                                  Variant("")},
                                 &out);
    if (rc == 0)
        return true;
    // Without a message parameter in the result, the box shows the prefix alone.
    const TParam* msg = out.FindParam("@ErrorMessage");
    ShowMsgDlg(prefix + (msg ? msg->AsString() : std::string()), "", mkInformation, {mbOK});
    return false;
}

bool TTitleCount::CashierSign() { return check(1, CashierId, ""); }
bool TTitleCount::CancelCashierSign() { return check(2, CashierId, ""); }
bool TTitleCount::MarkError() { return check(7, ErrorMarkerId, ""); }
bool TTitleCount::CancelMarkError() { return check(8, "", ""); }
bool TTitleCount::Audit(const std::string& prefix) { return check(11, AuditorId, prefix); }
bool TTitleCount::CancelAudit(const std::string& prefix) { return check(12, AuditorId, prefix); }

// BilId, Date and InPutId must be set beforehand. Only the message is read back, so BilId still
// names the reversed voucher afterwards.
bool TTitleCount::RedReverse()
{
    TParams out;
    const int rc = DmExecuteProc("D_CW_CreateAccountAginRed;1", {"@nBilID", "@NewDate", "@InPutID", "@ErrorMessage"},
                                 {Variant(BilId), Variant(Date), Variant(InPutId), Variant("")}, &out);
    if (rc == 0) {
        ShowMsgDlg("红冲成功!", "", mkInformation, {mbOK});
        return true;
    }
    const TParam* msg = out.FindParam("@ErrorMessage");
    ShowMsgDlg(msg ? msg->AsString() : std::string(), "", mkInformation, {mbOK});
    return false;
}

// Each line is its own heap object, so the returned reference stays good while later lines make
// the vector grow, until Clear or destruction.
TAccountDetail& TAccounCols::AddRow()
{
    rows_.push_back(std::make_unique<TAccountDetail>());
    return *rows_.back();
}

TAccountDetail& TAccounCols::GetRow(int index)
{
    // The index counts from 0; a negative one must be caught before the cast, which would turn it
    // into a huge position.
    if (index < 0 || index >= Count())
        throw std::out_of_range("voucher line " + std::to_string(index) + " does not exist");
    return *rows_[static_cast<size_t>(index)];
}

// The statements follow one another with just a space between them; with no lines the text ends up
// empty.
void TAccounCols::GetStrDetail(std::string& out) const
{
    out.clear();
    for (const auto& p : rows_) {
        const TAccountDetail& d = *p;
        out += " INSERT INTO d_cw_BakDly(BilId,Bid,Uid,Eid,Did,";
        out += " Biltype, DATE, period, readonly, debit,";
        out += " lend, memo, Amount, DebitNum, LendNum, Kindtype)VALUES(";
        // Goes in unquoted and without a comma because it is the first value.
        out += "#Bilid#";
        out += SqlValueStr(d.Bid) + SqlValueStr(d.Uid) + SqlValueStr(d.Eid) + SqlValueStr(d.Did);
        out += SqlValueInt(d.Biltype) + SqlValueStr(d.DATE) + SqlValueInt(d.period) + SqlValueStr(d.readonly) +
               SqlValueFloat(d.debit);
        out += SqlValueFloat(d.lend) + SqlValueStr(d.memo) + SqlValueFloat(d.Amount) + SqlValueFloat(d.DebitNum) +
               SqlValueFloat(d.LendNum) + SqlValueInt(d.Kindtype) + ")";
    }
}

std::string SaveCountMessage(int code)
{
    switch (code) {
    case 0: return "过账成功!";
    case -201: return "还未开账,保存失败!";
    case -202: return "不能录入当前期间之前的凭证,保存失败!";
    case -203: return "不在当前会计年内,保存失败!";
    case -1011: return "请年结存后再做凭证！";
    case -1012: return "已经年结存,请开账后再做凭证!";
    case -1013: return "日期不在当前期间内!";
    case -1020: return "科目删除或分类!";
    case -1021: return "部门删除或分类!";
    case -1022: return "往来单位删除或分类!";
    case -1023: return "职员删除或分类!";
    case -1024: return "凭证中有按往来单位辅助核算的科目，请选择往来单位后再保存!";
    case -1025: return "凭证中有按职员辅助核算的科目，请选择职员后再保存!";
    case -1026: return "凭证中有按部门辅助核算的科目，请选择部门后再保存!";
    case -1040: return "凭证遍号重复，保存失败!";
    case -1041: return "凭证日期不能小于上张凭证的日期！";
    case -1042: return "凭证日期不能大于下张凭证的日期！";
    default: return "数据操作失败!(错误编码：" + std::to_string(code) + ")";
    }
}

} // namespace karst::ledger
