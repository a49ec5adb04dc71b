// The data module and its wrappers. Every SQL text built here from values
// quotes them with QuotedSQL, which doubles inner quotes.
#include "uClientDM.h"
#include "uBillNumberText.h"
#include "uSessionLoads.h"

#include "KarstOther.h"
#include "SystemMessage.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

#include <cmath>
#include <memory>

// Set by the first TDmClient built. The wrappers below reach the server through it without a
// check, so an instance must exist before any of them is called.
TDmClient* DmClient = nullptr;
// Days as the whole part, time of day as the fraction. It dates red reversals and stands in for a
// blank date in DayNumberOf.
TDateTime LoginDate = 0;

namespace {

// Dispatch numbers of the server methods the wrappers call.
enum : int {
    // These numbers select the method on the server, so they must stay equal to the server's own
    // numbering.
    DispOpenSQL = 1,
    DispExecuteSQL = 2,
    DispOpenProc = 3,
    DispExecuteProc = 4,
    DispSaveBil = 5,
    DispSaveCount = 6,
};

const char* const QryProvider = "pv_qry_Open";
const char* const SpProvider = "pv_sp_Open";

TDispatch& Disp() { return DmClient->AppServerDisp; }

std::string Quoted(std::string_view text)
{
    std::string out;
    QuotedSQL(text, out);
    return out;
}

// A first name of "@@" marks a call without parameters, the form the NoParams wrappers use. The
// values passed along with it are ignored.
bool NoParams(const TProcNames& names) { return names.empty() || Trim(names[0]) == "@@"; }

// Resets a data set that may have served another query. A filter left over would hide rows of the
// new result, and old parameters would not belong to the new call.
void PrepareDataSet(TClientDataSet* ds, const char* provider)
{
    ds->Close();
    ds->SetFilter("");
    ds->Params().Clear();
    ds->SetRemoteServer(&DmClient->scTillane);
    ds->SetProviderName(provider);
}

// The text of an output parameter; empty when it is missing or Null.
std::string OutText(const TParams& list, std::string_view name)
{
    const TParam* p = list.FindParam(name);
    return p && !p->IsNull() ? p->AsString() : std::string();
}

// A data set of a look-up's own, freed again when the look-up ends.
struct TLookup {
    // text() reads the current row, which after open() is the first one. Call it only when open()
    // returned true, as that means there is a row.
    TClientDataSet ds;
    bool open(const std::string& sql) { return DmOpenSQL(sql, &ds); }
    std::string text(std::string_view field) const { return ds.FieldByName(field)->AsString(); }
};

} // namespace

// ---- data module -------------------------------------------------------------------

TDmClient::TDmClient()
{
    scTillane.SetServerName("Hubrex.KarstServer");
    scTillane.SetServerGUID("{7D057B60-134C-4442-8050-2068DCE79B89}");
    scTillane.SetAddress("127.0.0.1");
    scTillane.AfterConnect = [this](TSocketConnection* c) { scTillaneAfterConnect(c); };
    scTillane.AfterDisconnect = [this](TSocketConnection* c) { scTillaneAfterDisconnect(c); };
    // Only the first instance becomes the global one; a further instance leaves it alone.
    if (!DmClient)
        DmClient = this;
}

TDmClient::~TDmClient()
{
    // The handlers capture this, and the connection member outlives the destructor body. Clearing
    // them keeps a disconnect during its destruction from reaching a half-destroyed object.
    scTillane.AfterConnect = nullptr;
    scTillane.AfterDisconnect = nullptr;
    if (DmClient == this)
        DmClient = nullptr;
}

// The dispatch used by the wrappers is valid only between connect and disconnect; the handler
// below replaces it with an empty one, so no stale interface is kept.
void TDmClient::scTillaneAfterConnect(TSocketConnection* sender) { AppServerDisp = sender->AppServer(); }

void TDmClient::scTillaneAfterDisconnect(TSocketConnection*) { AppServerDisp = TDispatch(); }

// ---- server calls --------------------------------------------------------------------------

Variant BuildParamPacket(const TProcNames& names, const TProcValues& values)
{
    TParams list;
    if (!NoParams(names)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            TParam& p = list.CreateParam(TFieldType::ftUnknown, names[i], TParamType::ptUnknown);
            // A name without a matching value is sent as Null, and surplus values are dropped.
            p.SetValue(i < values.size() ? values[i] : Variant::null());
        }
    }
    return PackageParams(list);
}

// Works in two steps: the call hands the SQL to the server, then Open fetches the rows through the
// query provider. Nothing may use the same provider between the two. Returns whether there are
// rows, so false also means a query that ran and found nothing.
bool DmOpenSQL(const std::string& sql, TClientDataSet* dataSet)
{
    PrepareDataSet(dataSet, QryProvider);
    Disp().Call(DispOpenSQL, {Variant(sql)});
    dataSet->Open();
    return dataSet->RecordCount() > 0;
}

int DmExecuteSQL(const std::string& sql) { return Disp().Call(DispExecuteSQL, {Variant(sql)}).toInt(); }

// Opens a procedure's result set in the same two steps as DmOpenSQL, then fetches the parameters
// back. Item 0 is the return value, with Null read as 0; the output parameters follow it.
int DmOpenProc(const std::string& procName, const TProcNames& names, const TProcValues& values,
               TClientDataSet* dataSet, TParams* outList)
{
    const Variant packet = BuildParamPacket(names, values);
    PrepareDataSet(dataSet, SpProvider);
    Disp().Call(DispOpenProc, {Variant(procName), packet});
    dataSet->Open();
    dataSet->FetchParams();
    const TParams& params = dataSet->Params();
    const int result = params.Items(0).Value().isEmptyOrNull() ? 0 : params.Items(0).AsInteger();
    // Starts at 1 to leave out the return value, and keeps only output and in/out parameters. The
    // list is built aside and assigned whole, so entries from an earlier call do not remain.
    if (outList) {
        TParams copy;
        for (int i = 1; i < params.Count(); ++i) {
            const TParam& p = params.Items(i);
            if (p.ParamType() == TParamType::ptOutput || p.ParamType() == TParamType::ptInputOutput)
                copy.AddParam(p);
        }
        *outList = copy;
    }
    return result;
}

int DmOpenProcNoParams(const std::string& procName, TClientDataSet* dataSet, TParams* outList)
{
    return DmOpenProc(procName, {"@@"}, {Variant(0)}, dataSet, outList);
}

// Runs a procedure that brings no rows. The output parameters come back as a packet in the
// by-reference argument and are unpacked only when the caller wants them. A Null result is read as
// 0, which callers testing for 0 as success should keep in mind.
int DmExecuteProc(const std::string& procName, const TProcNames& names, const TProcValues& values,
                  TParams* outList)
{
    const Variant packet = BuildParamPacket(names, values);
    Variant output;
    const Variant result = Disp().Call(DispExecuteProc, {Variant(procName), packet, ByRef(output)});
    if (outList)
        UnpackParams(output, *outList);
    return result.isEmptyOrNull() ? 0 : result.toInt();
}

int DmExecuteProcNoParams(const std::string& procName, TParams* outList)
{
    return DmExecuteProc(procName, {"@@"}, {Variant(0)}, outList);
}

namespace {
// A save whose answer was lost with the connection may be in the set all
// the same: the operator is told to look before keying it again, or it
// would be posted twice.
constexpr const char* kBillMaySaved = "单据可能已经保存，请先在单据查找或草稿查询中核对，不要重复录入。";
// The voucher counterpart of the text above, used by DmSaveCount.
constexpr const char* kVoucherMaySaved = "凭证可能已经保存，请先查询核对，不要重复录入。";

// Runs a save call and adds the given warning when the answer was lost. The exception keeps its
// type, so handlers for EAnswerLost still match, and other exceptions pass through unchanged.
template <class Call>
Variant SaveCall(const char* whatMayBeSaved, Call call)
{
    try {
        return call();
    } catch (const EAnswerLost& e) {
        throw EAnswerLost(std::string(e.what()) + "。" + whatMayBeSaved);
    }
}
} // namespace

// Renders lines and header, sends both in one call and spreads the answer over the out parameters.
// A negative result is a failure. The four ids and newBilId are written only in the cases below
// and otherwise keep what the caller had in them.
int DmSaveBil(const TTitleData& title, const TBilColumns& lines, std::string& goodsId, std::string& unitId,
              std::string& accountId, std::string& stockId, int& newBilId, char mode, std::string* message)
{
    // A copy is sent with id 0, as a new bill, so the stored bill it came from is not the one
    // saved over.
    const int bilId = title.CopyFlag ? 0 : title.BilId;
    std::string detail, header;
    lines.GetStrDetail(mode, detail);
    title.GetStrTitle(mode, header);
    Variant output;
    const int rc = SaveCall(kBillMaySaved, [&] {
                       return Disp().Call(DispSaveBil, {Variant(header), Variant(detail), Variant(std::string(1, mode)),
                                                        Variant(bilId), ByRef(output)});
                   }).toInt();
    TParams outs;
    UnpackParams(output, outs);
    if (message)
        *message = rc < 0 ? OutText(outs, "@szMsg") : std::string();
    // Only these results bring the ids of the goods, unit, account and stock concerned.
    if (rc == -5 || rc == -13 || rc == -73 || rc == -74 || rc == -110) {
        goodsId = OutText(outs, "@szGIDo");
        unitId = OutText(outs, "@szUIDo");
        accountId = OutText(outs, "@szBIDo");
        stockId = OutText(outs, "@szSIDo");
    }
    // A save that failed before the posting ran brings no "@nBilID"; the
    // caller then goes by the result code alone.
    if (mode == 'S') {
        if (const TParam* p = outs.FindParam("@nBilID"); p && !p->IsNull())
            newBilId = p->AsInteger();
    }
    return rc;
}

// For callers that need only the result code: the ids, the new bill id and the message are
// dropped.
int DmSaveBilSimple(const TTitleData& title, const TBilColumns& lines, char mode)
{
    std::string g, u, b, s;
    int id = 0;
    return DmSaveBil(title, lines, g, u, b, s, id, mode);
}

int DmSaveCount(const std::string& title, const std::string& detail, int voucherId, std::string& errorText)
{
    Variant output;
    const int rc = SaveCall(kVoucherMaySaved, [&] {
                       return Disp().Call(DispSaveCount, {Variant(title), Variant(detail), Variant(voucherId), ByRef(output)});
                   }).toInt();
    TParams outs;
    UnpackParams(output, outs);
    // For voucher id 0 the caller's errorText stays untouched, so it has to be cleared before the
    // call if it is read afterwards.
    if (voucherId > 0)
        errorText = OutText(outs, "@ErrorMessage");
    return rc;
}

// ---- options, switches, periods ---------------------------------------------------------------

void GetSystemData(std::string_view name, std::string& value)
{
    TParams outs;
    DmExecuteProc("d_Get_Systemdata;1", {"@prm_Name", "@prm_Return"}, {Variant(name), Variant("")}, &outs);
    value = outs.Count() > 0 ? OutText(outs, "@prm_Return") : std::string();
}

void SetSystemData(std::string_view name, std::string_view value)
{
    DmExecuteProc("d_Set_Systemdata;1", {"@szName", "@szValue"}, {Variant(name), Variant(value)});
}

// Reads the five digit settings, one server call each, and applies them together at the end. If a
// call throws, the digits in force stay as they were.
void LoadNumberDigits()
{
    auto digits = [](const char* name) {
        std::string v;
        GetSystemData(name, v);
        // A blank setting takes the default, while a stored "0" is kept as a real zero.
        return IsBlank(v) ? DefaultNumberDigits : StrToIntLoose(v);
    };
    const int qty = digits("NumDigit");
    const int price = digits("PriceDigit");
    const int amount = digits("AmountDigit");
    const int tax = digits("TaxDigit");
    const int discount = digits("DiscountDigit");
    SetNumberDigits(qty, price, amount, tax, discount);
}

int GetCurrentPeriod()
{
    std::string v;
    GetSystemData("Period", v);
    return StrToIntLoose(v);
}

void GetCurrentYear(std::string& out) { GetSystemData("CurrentYear", out); }

// Leaves both dates unchanged when the period has no row, so callers should pass in empty strings
// or their own defaults.
void GetPeriodDates(int period, std::string& startDate, std::string& endDate)
{
    TLookup q;
    if (q.open("select * from d_MonthProc where period=" + IntToStr(period))) {
        startDate = q.text("StartDate");
        endDate = q.text("EndDate");
    }
}

// CurrentPeriod is replaced even when false is returned; the start and end dates then still belong
// to the period loaded before.
bool LoadCurrentPeriod()
{
    CurrentPeriod = GetCurrentPeriod();
    TLookup q;
    if (!q.open("select * from d_MonthProc where period=" + IntToStr(CurrentPeriod)))
        return false;
    PeriodStartDate = q.text("StartDate");
    PeriodEndDate = q.text("EndDate");
    return true;
}

// Both ends of a period belong to it. When no period covers the date, the caller's text is left
// unchanged.
void PeriodOfDate(std::string_view date, std::string& period)
{
    const std::string d = Quoted(date);
    TLookup q;
    if (q.open("select period from d_MonthProc  where StartDate<=" + d + "And  EndDate>=" + d))
        period = q.text("period");
}

int LoginYear() { return YearOf(LoginDate); }

int BooksYear()
{
    std::string year;
    GetCurrentYear(year);
    const int y = StrToIntLoose(Trim(year));
    // Without a usable year in the options, the year of the login date is taken.
    return y > 0 ? y : LoginYear();
}

std::string BooksYearStart()
{
    std::string start, end;
    GetPeriodDates(1, start, end);
    // Keeps the date part only: "2006-01-01 00:00:00" becomes "2006-01-01". Without a row for
    // period 1 the result is empty.
    return Trim(start).substr(0, 10);
}

int DayNumberOf(std::string_view date)
{
    if (IsBlank(date))
        return static_cast<int>(std::floor(LoginDate));
    return DateTextToDayNumber(date);
}

int DayCountBetween(std::string_view first, std::string_view second)
{
    if (IsBadDateText(first) || IsBadDateText(second))
        return 0;
    // Counts both end days when the first date is the later one: two days apart gives 3. Equal
    // dates or an earlier first date give 0, as does a bad date text.
    const int k = DayNumberOf(first) - DayNumberOf(second);
    return k > 0 ? k + 1 : 0;
}

void LoadSystemSwitches()
{
    TLookup q;
    q.open("select conid, stats from d_SystemCon");
    for (q.ds.First(); !q.ds.Eof(); q.ds.Next()) {
        const int id = q.ds.FieldByName("conid")->AsInteger();
        // The id is used directly as index, so ids outside 1 to SystemSwitchCount are skipped. A
        // switch without a row keeps its previous value.
        if (id >= 1 && id <= SystemSwitchCount)
            SystemSwitches[id] = q.ds.FieldByName("stats")->AsBoolean();
    }
}

void LoadSessionSwitches()
{
    LoadSystemSwitches();
    LoadCurrentPeriod();
    std::string v;
    GetSystemData("Iniover", v);
    BooksOpened = Trim(v) == "1";
}

// ---- rights and event log ---------------------------------------------------------------------------

bool CheckRight(std::string_view functionName)
{
    // Only a result of exactly 1 grants the right; a Null result arrives as 0 and denies it.
    return DmExecuteProc("d_CheckRight;1", {"@Caption", "@EID"}, {Variant(functionName), Variant(OperatorID)}) == 1;
}

// Appends 101 flags to the text without clearing it, so a caller wanting just these flags must
// pass an empty string.
void GetRightString(std::string_view functionName, std::string& rights)
{
    constexpr int Slots = 101;
    TClientDataSet ds;
    const int rc = DmOpenProc("d_GetRightDetail;1", {"@Caption", "@Eid"},
                              {Variant(functionName), Variant(OperatorID)}, &ds);
    // Result 1 means all rights, so the detail rows are not read.
    if (rc == 1) {
        rights.append(Slots, '1');
        return;
    }
    std::string slots(Slots, '0');
    if (TField* detail = ds.FindField("Detail")) {
        // The rows are merged: a slot is granted if one row grants it. Rows starting "0100" and
        // "0010" give "0110", and characters beyond the last slot are ignored.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const std::string d = detail->AsString();
            for (std::size_t i = 0; i < d.size() && i < slots.size(); ++i)
                if (d[i] == '1')
                    slots[i] = '1';
        }
    }
    rights += slots;
}

void WriteEventLog(char mode, std::string_view event)
{
    std::string computer;
    // In this format nn stands for minutes, because mm is the month.
    GetComputerNameText(computer);
    DmExecuteProc("d_GetEventLog;1", {"@MODE", "@Date", "@Copmuter", "@EID", "@Event", "@Employee"},
                  {Variant(std::string(1, mode)), Variant(FormatDateTime("yyyy/mm/dd hh:nn:ss", Now())),
                   Variant(computer), Variant(OperatorID), Variant(event), Variant(OperatorName)});
}

// ---- bills ---------------------------------------------------------------------------------------------

bool RedReverseBill(int bilId)
{
    // Books the reversal under the login date, not today's date. The outcome is shown to the
    // operator in either case, so callers should only act on the returned value and not report it
    // again.
    TParams outs;
    const int rc = DmExecuteProc("D_CreateRedBil;1", {"@date", "@nBilID", "@OperatorID", "@Msg"},
                                 {Variant(FormatDateTime("yyyy-mm-dd", LoginDate)), Variant(bilId),
                                  Variant(OperatorID), Variant("")},
                                 &outs);
    std::string text;
    switch (rc) {
    case 0:
        text = "红冲成功！";
        break;
    case -74:
        text = "存在库存成本为零的商品红冲失败，请调价后再进行红冲！";
        break;
    case -73:
        text = "存在库存成本为零的商品红冲，系统不允许以零成本出库，操作失败!";
        break;
    case -1:
        text = "出现负库存红冲，系统不允许负库存操作，操作失败!";
        break;
    default:
        // Other codes show the server's own message with the number added, so the failure can
        // still be identified.
        text = OutText(outs, "@Msg") + "(错误号：" + IntToStr(rc) + ")";
    }
    karst::shell::ShowSystemMessage(text, "", karst::shell::MessageIcon::Information);
    return rc == 0;
}

// Work code 2 asks for the counter, where AdvanceBillCounter sends 3. Returns false with an empty
// counter when the server sent no output parameters.
bool GetBillCounter(int billType, std::string_view date, std::string& counter)
{
    TParams outs;
    DmExecuteProc("d_GetBilNumber;1", {"@nWork", "@nBiltype", "@szDate", "@szNumberin", "@szNumber"},
                  {Variant(2), Variant(billType), Variant(date), Variant(""), Variant("")}, &outs);
    if (outs.Count() > 0) {
        counter = OutText(outs, "@szNumber");
        return true;
    }
    counter.clear();
    return false;
}

bool AdvanceBillCounter(int billType, std::string_view date)
{
    return DmExecuteProc("d_GetBilNumber;1", {"@nWork", "@nBiltype", "@szDate", "@szNumberin", "@szNumber"},
                         {Variant(3), Variant(billType), Variant(date), Variant(""), Variant("")}) == 0;
}

// Cuts the counter out first, then formats the date, and puts in names and counter last, so that
// letters in a computer or operator name are not read as date parts. For 2006, pattern "yyyy[000]"
// and counter 42, the digits are "000", the date step gives "2006" plus the mark, and the result
// is "2006042".
std::string ExpandBillNumber(std::string_view pattern, TDateTime date, std::string_view computer,
                             std::string_view prefix, std::string_view operatorName, int counter)
{
    // The counter's place is kept through the date formatting as a quoted
    // mark, so that date letters between its brackets stay digits.
    constexpr char Mark = '\x01';
    std::string p(pattern);
    std::string digits;
    bool counted = false;
    char quote = 0;
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < p.size() && !counted; ++i) {
        const char ch = p[i];
        // Inside quotes only the same quote character ends the text, so brackets there are passed
        // over.
        if (quote) {
            if (ch == quote)
                quote = 0;
        } else if (ch == '"' || ch == '\'') {
            quote = ch;
        } else if (open == std::string::npos) {
            if (ch == '[')
                open = i;
        } else if (ch == ']') {
            digits = p.substr(open + 1, i - open - 1);
            // Changing p inside the loop is harmless because counted ends it at once. A "[" that
            // is never closed does not get here and stays in the pattern.
            p = p.substr(0, open) + '"' + Mark + '"' + p.substr(i + 1);
            counted = true;
        }
    }
    std::string number = FormatDateTime(p, date);
    number = StringReplace(number, "机器名", computer);
    number = StringReplace(number, "单据前缀", prefix);
    number = StringReplace(number, "操作员", operatorName);
    if (counted)
        number = StringReplace(number, std::string(1, Mark), FormatFloat(digits, counter));
    return number;
}

void FormatBillNumber(TBills bills, std::string& number, TDateTime date)
{
    number.clear();
    std::string counterText;
    GetBillCounter(bills.BilType, FormatDateTime("yyyy-mm-dd", date), counterText);
    const int counter = StrToIntLoose(counterText);

    std::string computer;
    GetComputerNameText(computer);
    // The carriage returns only separate the pattern's tokens and would otherwise end up in the
    // number. The number shown is one above the stored counter, so 41 gives 42; the counter itself
    // is moved on by AdvanceBillCounter.
    number = ExpandBillNumber(StringReplace(bills.FormatStr, "\r", ""), date, computer, bills.numberhead, OperatorName,
                              counter + 1);
}

// secondDate goes both ways: its value is sent as "@szDate2" and replaced by the answer. Without
// output parameters number is emptied, but secondDate keeps what was sent.
void GetVoucherNumber(int work, std::string_view date, std::string_view numberIn, std::string& number,
                      std::string& secondDate)
{
    TParams outs;
    DmExecuteProc("D_CW_GetBilNumber;1",
                  {"@nWork", "@nBilType", "@szDate", "@szNumberin", "@vtid", "@szNumber", "@szDate2"},
                  {Variant(work), Variant(81), Variant(date), Variant(numberIn), Variant(1), Variant(0),
                   Variant(secondDate)},
                  &outs);
    if (outs.Count() > 0) {
        number = OutText(outs, "@szNumber");
        secondDate = OutText(outs, "@szDate2");
    } else {
        number.clear();
    }
}

// ---- look-ups -----------------------------------------------------------------------------------------------

void GetHelpTopic(std::string_view functionName, std::string& topic)
{
    TLookup q;
    if (q.open("select Help from d_menulist  where OnClick=" + Quoted(functionName)))
        topic = q.text("Help");
}

void GetBillTypeName(int billType, std::string& name)
{
    TLookup q;
    if (q.open("select Name from  d_Biltype  where  Biltype=" + IntToStr(billType)))
        name = q.text("Name");
}

void GetStockQty(std::string_view goodsId, std::string_view stockId, std::string& qty)
{
    TLookup q;
    if (q.open(" select Num from d_stockGoods where Gid=" + Quoted(goodsId) + " and SId=" + Quoted(stockId)))
        qty = q.text("Num");
    else
        qty = "0";
}

void GetRelationAccountId(std::string_view relationName, std::string& accountId)
{
    TLookup q;
    // The inner query turns the relation name into an id, and the appended "%" makes it a prefix,
    // so accounts below it in the tree match as well. Only rows with sonnum 0 qualify and one is
    // taken. Without a match accountId stays unchanged.
    if (q.open("select top 1[id]from d_bursary where id like" + std::string("(select sysid from d_cw_ralation where namecn = ") +
               Quoted(relationName) + ")+" + Quoted("%") + " and sonnum = 0"))
        accountId = q.text("Id");
}

// Drops the last five characters, one level of the tree: "0000100002" gives "00001". A first-level
// id has the root "00000" as parent, and anything shorter than five characters has none.
void ParentTreeId(std::string_view treeId, std::string& parentId)
{
    const std::string id = Trim(treeId);
    if (id.size() <= 4)
        parentId.clear();
    else if (id.size() == 5)
        parentId = "00000";
    else
        parentId = id.substr(0, id.size() - 5);
}
