// Formula compiler: turns a formula text ("SUM(A1:B2)*2", arguments
// separated by ';') into the BIFF8 token array of a FORMULA record, and
// collects the references to other sheets and workbooks that the writer
// declares in the workbook globals.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TwawExtWorkbook {
    std::string Name;      // empty: the workbook being written
};

struct TwawExtSheet {
    std::string Name;
    int Workbook = 0;      // index into TwawExtRefs::Workbooks
    int SheetIndex = 0;
};

struct TwawExtRefs {
    std::vector<TwawExtWorkbook> Workbooks;
    std::vector<TwawExtSheet> Sheets;     // position = reference index of 3-D tokens
    void Clear() { Workbooks.clear(); Sheets.clear(); }
    bool Empty() const { return Sheets.empty(); }
    // Registers (workbook, sheet) once; returns its reference index.
    int Add(std::string_view workbook, std::string_view sheet);
};

// One row of the built-in function table.
struct rwawExcelFunctionInfo {
    const char* Name;
    std::uint16_t Index;
};
const rwawExcelFunctionInfo* wawExcelFunctions(std::size_t& count);

class TwawExcelFormulaCompiler {
public:
    // Token bytes of the formula. Throws Exception with "Unknown function
    // [..]", "Invalid brackets" etc. on a malformed formula.
    std::string Compile(std::string_view formula);
    void Clear();
    const TwawExtRefs& ExtRefs() const { return refs_; }

private:
    struct OpEntry {
        int op;                 // row of the operator table
        std::uint16_t func = 0;
        int argc = 0;
        bool argSeen = false;
    };
    void PushOp(std::string& out, int op, std::uint16_t func = 0);
    void WriteOp(std::string& out, const OpEntry& e);
    void CloseBracket(std::string& out);
    void MarkArg();
    void Reference(std::string& out, const std::string& text);

    std::vector<OpEntry> stack_;
    TwawExtRefs refs_;
};
