// The formula wizard (公式向导): accounts (or cash-flow items) in a tree, the
// terms of one cell's formula in a grid (operator, code, amount type), and
// the formula composed from the rows, checked before it is handed back.
#pragma once
#include "uDialogParent.h"
#include "uReportSum.h"

#include <string>
#include <vector>

class TClientDataSet;
class TStringKarstGrid;
class TTreeView;

namespace karst::ledger {

// One guide row: operator, code (or cell reference) and amount-type word.
struct TGuideRow {
    std::string op, code, word;
};
// The formula of the rows: operator + "(" + code + "," + word + ")" when both
// are filled, operator + code when only the code is; rows without a code
// add nothing.
std::string ComposeGuideFormula(const std::vector<TGuideRow>& rows);
// The tree level of an account id (length / 5 - 1); cash-flow items are
// all on level 0.
int GuideTreeLevel(const std::string& id, char kind);

class TfrmFormulaGuide : public TfrmDialogParent {
public:
    TfrmFormulaGuide(TComponent* AOwner, char kind, TClientDataSet* accounts, const std::string& formula,
                     const std::string& lineName);
    char Kind;
    TReportSum Sum;
    TTreeView* Tree = nullptr;
    TStringKarstGrid* Grid = nullptr;
    TEdit* edtResult = nullptr;
    TLabel* lblLine = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    std::vector<TGuideRow> Rows() const;
    void Compose();
    // Puts a code into a row, with "=" on row 1 and "+" below when the row
    // has no operator yet.
    void PutCode(int row, const std::string& code);
    void DeleteRow(int row);
    // The check of "确定"; the message to show when it fails.
    bool Confirm(std::string& message);
};

bool ShowFormulaGuide(char kind, TClientDataSet* accounts, std::string& formula, const std::string& lineName);

} // namespace karst::ledger
