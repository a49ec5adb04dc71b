// TReportSum: the formulas of the statement cells. Evaluates a cell formula
// over the statement grid and the account balances, checks a typed formula,
// splits one into the formula guide's rows, converts account references
// between ids (stored) and codes (shown), and while tracing records which
// cells refer to which accounts.
//
// A formula is "=" followed by terms joined by + - * /: a number, a cell
// reference (C, D, G or H and a statement row) or an account term
// "(code,word)" whose word names an amount type. There is no cap on terms,
// operators or traced accounts.
#pragma once

#include <map>
#include <string>
#include <vector>

class TStringKarstGrid;
class TClientDataSet;

class TReportSum {
public:
    bool Tracing = false;
    int ReportPeriod = 1;
    int MonthCount = 1;
    TStringKarstGrid* ResultGrid = nullptr;
    TStringKarstGrid* TraceGrid = nullptr;
    TClientDataSet* Balances = nullptr;
    char StatementKind = 'B';
    std::string CellName;

    std::string EvaluateCellFormula(const std::string& text);
    // Valid, or false with the message to show (empty for an empty term).
    bool CheckCellFormula(const std::string& text, std::string& message) const;
    void SplitFormulaToGuide(const std::string& text);
    // keyField "ID": ids to codes; "personcode": codes to ids. Terms whose
    // account is not found are left out and `allFound` is cleared.
    std::string ConvertFormulaAccounts(const std::string& text, const std::string& keyField, bool& allFound) const;
    void FillTraceGrid();
    void ClearTrace();

    // Amount type code (1..10) of a word, 0 when it names none.
    static int AmountTypeCode(const std::string& word);
    // Whether the statement kind accepts the amount type.
    static bool KindAcceptsType(char kind, int code);

private:
    double readFormulaTerm(const std::string& term);
    double amountOfRecord(int code);
    void traceFound(int recordIndex, int code);
    void traceMissing(const std::string& code);
    void addCellName(int row);
    bool locateCode(const std::string& code);
};

// Splits a formula body (without "=") at + - * /: the trimmed terms and the
// operator after each (0 after the last).
void SplitFormulaTerms(const std::string& body, std::vector<std::string>& terms, std::vector<char>& ops);

// The formula with the code of each account term "(code,word)" found in
// `renames` replaced by the new code; cell references, numbers and other
// codes stay. The text comes back unchanged when no term was renamed.
std::string RenameFormulaCodes(const std::string& text, const std::map<std::string, std::string>& renames);
