// The data module: the client's one connection to the application server
// (scTillane) and the wrappers that are the only road by which the forms
// read and write the database, with the session services resting on them:
// options by name, numbered switches, periods, rights, the event log, bill
// and voucher numbers and a few look-ups.
//
// Calls are synchronous and raise the connection's errors to the caller;
// refusals come back as negative result codes.
#pragma once

#include "uBillInterfaces.h"

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/remote/SocketConnection.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TDmClient {
public:
    TDmClient();
    ~TDmClient();
    TDmClient(const TDmClient&) = delete;
    TDmClient& operator=(const TDmClient&) = delete;

    TSocketConnection scTillane;
    // The dispatch interface of the connected server object; empty while
    // not connected.
    TDispatch AppServerDisp;

    void scTillaneAfterConnect(TSocketConnection* sender);
    void scTillaneAfterDisconnect(TSocketConnection* sender);

    // Set while the login wizard is open. The server closes a connection on
    // which nobody has logged in after a while; a dialog the wizard opens
    // (the first account set's creation) whose call found the connection
    // closed so opens it again, set up as the wizard had it, and calls once
    // more. True when the connection is open again.
    std::function<bool()> ReopenBeforeLogin;
};

// The program's one data module (created first of all at start-up; the
// constructor registers itself here when none is registered).
extern TDmClient* DmClient;

// The book-keeping date chosen at login.
extern TDateTime LoginDate;

// Procedure parameters: parallel lists of "@name" texts and values. A first
// name that is "@@" (blanks around it allowed) means no parameters.
using TProcNames = std::vector<std::string>;
using TProcValues = std::vector<Variant>;

// ---- server calls -------------------------------------------------------------
bool DmOpenSQL(const std::string& sql, TClientDataSet* dataSet);
int DmExecuteSQL(const std::string& sql);
int DmOpenProc(const std::string& procName, const TProcNames& names, const TProcValues& values,
               TClientDataSet* dataSet, TParams* outList = nullptr);
int DmOpenProcNoParams(const std::string& procName, TClientDataSet* dataSet, TParams* outList = nullptr);
int DmExecuteProc(const std::string& procName, const TProcNames& names, const TProcValues& values,
                  TParams* outList = nullptr);
int DmExecuteProcNoParams(const std::string& procName, TParams* outList = nullptr);
// `message` (when given) receives the server's own text of a refusal
// ("@szMsg"; empty when the code alone says it).
int DmSaveBil(const TTitleData& title, const TBilColumns& lines, std::string& goodsId, std::string& unitId,
              std::string& accountId, std::string& stockId, int& newBilId, char mode, std::string* message = nullptr);
int DmSaveBilSimple(const TTitleData& title, const TBilColumns& lines, char mode);
int DmSaveCount(const std::string& title, const std::string& detail, int voucherId, std::string& errorText);

// The parameter packet of the name/value lists (Null for "@@").
Variant BuildParamPacket(const TProcNames& names, const TProcValues& values);

// ---- options, switches, periods ----------------------------------------------------
void GetSystemData(std::string_view name, std::string& value);
void SetSystemData(std::string_view name, std::string_view value);
// The digit counts "NumDigit", "PriceDigit", "AmountDigit", "TaxDigit" and
// "DiscountDigit" into the number formats (SetNumberDigits).
void LoadNumberDigits();
int GetCurrentPeriod();
void GetCurrentYear(std::string& out);
bool LoadCurrentPeriod();
void GetPeriodDates(int period, std::string& startDate, std::string& endDate);
void PeriodOfDate(std::string_view date, std::string& period);
int LoginYear();
// The year the books are in: the set's current year, which the year close
// moves on; the working date may lie in another year (December finished
// in January, or the session that closed the year).
int BooksYear();
// The first day of the books' year (its first period's start, "yyyy-mm-dd"):
// what lies before it was carried into the year's openings by the year close.
std::string BooksYearStart();
int DayNumberOf(std::string_view date);
int DayCountBetween(std::string_view first, std::string_view second);
void LoadSystemSwitches();

// ---- rights and event log --------------------------------------------------------------
bool CheckRight(std::string_view functionName);
void GetRightString(std::string_view functionName, std::string& rights);
void WriteEventLog(char mode, std::string_view event);

// ---- bills -------------------------------------------------------------------------------
bool RedReverseBill(int bilId);
bool GetBillCounter(int billType, std::string_view date, std::string& counter);
// Moves the bill type's number counter on past a bill just saved (the
// server does nothing when the counter moves as numbers are handed out).
bool AdvanceBillCounter(int billType, std::string_view date);
void FormatBillNumber(TBills bills, std::string& number, TDateTime date);
void GetVoucherNumber(int work, std::string_view date, std::string_view numberIn, std::string& number,
                      std::string& secondDate);

// ---- look-ups ------------------------------------------------------------------------------
void GetHelpTopic(std::string_view functionName, std::string& topic);
void GetBillTypeName(int billType, std::string& name);
void GetStockQty(std::string_view goodsId, std::string_view stockId, std::string& qty);
void GetRelationAccountId(std::string_view relationName, std::string& accountId);
void ParentTreeId(std::string_view treeId, std::string& parentId);
