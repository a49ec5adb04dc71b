// The facts of the running session, in one place that every client window
// reads: the open account set, the operator, the accounting period, the
// company details for printing, the accounts that bills post to, the
// numbered switches and the current function name. The login wizard, the
// session loader and the data module set them; texts start empty, numbers
// at 0 and switches off. The number formats and digit counts live with the
// number helpers (KarstOther.h).
#pragma once

#include <array>
#include <string>
#include <vector>

extern std::string CurrentDBName;     // database of the open account set; CONFIG.INI key of its last operator
extern std::string CurrentZtName;     // full name of the open account set
extern std::string OperatorID;        // EID of the operator ("00000" is the system administrator)
extern std::string OperatorName;      // full name ("系统管理员" for "00000")
extern std::string OperatorCode;      // user code
extern bool OperatorIsManager;        // an accounting supervisor
extern std::string LoginDateText;     // the login date as "yyyy-mm-dd"
extern int CurrentPeriod;             // system value "Period"
extern std::string PeriodStartDate;   // dates of the current period, "yyyy-mm-dd"
extern std::string PeriodEndDate;
extern int CashierStartPeriod;        // "CNperiod" when "CNStart" is "1", else 0
extern bool BooksOpened;              // system value "Iniover" is "1"
extern std::string CurrentModuleCaption;  // function name handed to the next window
extern bool CanViewCost;              // the operator holds the right "成本查看"

// Printed in report headers.
extern std::string CompanyName;       // "companyfullname"
extern std::string CompanyAddress;    // "address"
extern std::string CompanyPhone;      // "Phone"
extern std::string CompanyTaxNo;      // "taxno"
extern std::string CompanyAccount;    // "Account"
extern std::string CompanyFax;        // "FaxNo"

// Accounts of the relations "销售优惠", "应付账款", "应收账款", "库存商品".
extern std::string DiscountAccountId;
extern std::string PayableAccountId;
extern std::string ReceivableAccountId;
extern std::string StockAccountId;

// The switches of table d_SystemCon, numbered 1 .. 200 (entry 0 is unused).
inline constexpr int SystemSwitchCount = 200;
extern std::array<bool, SystemSwitchCount + 1> SystemSwitches;
// Switch n; False for a number outside 1 .. 200.
bool SystemSwitch(int n);

// The upgrade script that the account-set upgrade asks the server to run,
// and the system value "Versionno" that an account set holds after it.
inline constexpr const char* UpgradeScriptName = "KarstUpdate";
inline constexpr const char* DataVersionCode = "KTXST200000";

// One row chosen in the base-record picker. The texts hold at most the
// given number of GBK bytes; the picker cuts longer values.
struct TCRecord {
    static constexpr int PersonCodeBytes = 100;
    static constexpr int FullNameBytes = 100;
    static constexpr int IDBytes = 50;
    static constexpr int dFullNameBytes = 50;
    static constexpr int dPerSonCodeBytes = 50;
    static constexpr int StandardBytes = 100;
    static constexpr int TypeBytes = 100;
    static constexpr int UnitBytes = 10;
    static constexpr int AreaBytes = 30;
    static constexpr int BarCodeBytes = 100;

    std::string PersonCode;
    std::string FullName;
    std::string ID;
    std::string dFullName;      // the employee's department
    std::string dPerSonCode;
    std::string Standard;
    std::string Type;
    std::string Unit1;
    std::string Unit2;
    std::string Area;
    double UnitRate1 = 0;
    int TypeId = 0;
    int BilType = 0;
    int costKind = 0;
    std::string BarCode;
    int SonNum = 0;
};

// The picker's result: one element per chosen row, owned by the caller.
using TCArray = std::vector<TCRecord>;
