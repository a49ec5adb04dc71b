// The personal income tax of an amount: the part above the start amount is
// taxed by the bracket it falls in, taxable * rate - the bracket's quick
// deduction (速算扣除数). The brackets come from the server on every
// computation.
#pragma once

#include "uDialogParent.h"

#include <string>
#include <vector>

// One bracket: taxable amounts above Min up to Max (the last bracket is
// open above); Rate is a fraction, Tax the quick deduction.
struct TTaxBracket {
    double Min = 0, Max = 0, Rate = 0, Tax = 0;
};

struct TIncomeTaxCalc {
    bool Computed = false;   // an amount above the start amount was taxed
    double Tax = 0;
    std::string Result;      // the tax as an amount text; empty when not computed
    std::string Text;        // the explanation the calculator shows
    int Bracket = -1;        // index of the bracket taken, -1 none
};

// The computation on its own. `amountText` must begin with a digit.
TIncomeTaxCalc CalcIncomeTax(double start, const std::string& amountText, const std::vector<TTaxBracket>& brackets);

// The brackets as the server delivers them ("d_GZ_TaxSetup" "T").
std::vector<TTaxBracket> LoadTaxBrackets();

// The calculator (个人所得税计算器): the bracket table, the start amount and
// an amount edit that shows the whole computation after 计算.
class TVibGrid;
class TSEdit;
class TSBitbtn;
class TfrmCounter : public TfrmDialogParent {
public:
    TfrmCounter(TComponent* AOwner, const std::string& startAmount, const std::string& amount);
    TVibGrid* GrdMain = nullptr;
    TLabel* StartAmount = nullptr;   // 起征金额
    TSEdit* SAmount = nullptr;       // 金额：
    TSBitbtn* btnOk = nullptr;       // 计算
    TSBitbtn* btnClear = nullptr;    // 清空
    TSBitbtn* btnCancel = nullptr;   // 退出
    double Start = 0;
    std::string Amount;              // the amount given, trimmed
    std::string Result;              // empty until an amount above the start was taxed
    std::vector<TTaxBracket> Brackets;
    void LoadBrackets();
    void Calculate();
    // The amount edit takes the focus.
    void FormShow(TObject* Sender) override;
};

// The tax of `amount` above `startAmount` (blank: the system value
// "StartAmount"). Returns the tax as an amount text, empty when the amount
// is not above the start amount or does not begin with a digit. With an
// empty amount the calculator is shown and its last result returned.
std::string ComputeIncomeTax(const std::string& startAmount, const std::string& amount);
