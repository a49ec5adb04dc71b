// The session values of the client.
#include "uSysComn.h"

std::string CurrentDBName;
std::string CurrentZtName;
std::string OperatorID;
std::string OperatorName;
std::string OperatorCode;
bool OperatorIsManager = false;
std::string LoginDateText;
int CurrentPeriod = 0;
std::string PeriodStartDate;
std::string PeriodEndDate;
int CashierStartPeriod = 0;
bool BooksOpened = false;
std::string CurrentModuleCaption;
bool CanViewCost = false;

std::string CompanyName;
std::string CompanyAddress;
std::string CompanyPhone;
std::string CompanyTaxNo;
std::string CompanyAccount;
std::string CompanyFax;

std::string DiscountAccountId;
std::string PayableAccountId;
std::string ReceivableAccountId;
std::string StockAccountId;

// One element more than there are switches, so that switch numbers, which start at 1, serve
// directly as indices.
std::array<bool, SystemSwitchCount + 1> SystemSwitches{};

bool SystemSwitch(int n)
{
    // The range is tested before the array is read, so a number outside 1 to SystemSwitchCount
    // counts as off.
    return n >= 1 && n <= SystemSwitchCount && SystemSwitches[static_cast<size_t>(n)];
}
