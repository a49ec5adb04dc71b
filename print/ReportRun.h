// The report engine: turns a template and the two data packets (a header of
// one record per document, a body of rows) into filled pages. The template's
// lines fall into three bands (header, data, footer); the data band is
// repeated once per body record, every reference cell is filled from the
// data, and the result is broken into pages, each written as a page file
// into the engine's own page folder as soon as it is complete, so that one
// page at a time is held in memory. Preview, printing and the spreadsheet
// export read the pages from that folder. Nothing here needs a window but
// PrintAllPages, which hands the pages to the printing layer.
//
// Variants of the page loop: split documents (one document per key of a
// split field, each on its own pages), split totals only (one summary row
// per document), start-record mode (one voucher per header record over the
// body records STARTREC..ENDREC), group printing (runs of equal group
// fields with a group-total line between them, breaking pages by height)
// and continuous paper (one page of the height of its content).
#pragma once
#include "print/core/ReportModel.h"
#include "print/core/RptClientDataSet.h"
#include "platform/data/DataPacket.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One split document, group or start-record range.
struct TFenDanType {
    std::string Name;
    int Count = 0;
};

// What the engine asks of the window layer (installed by the preview and
// printing side). Without it printing reports that it is not available.
struct TPrintHost {
    // Print dialog, then the pages 1..pageCount of the folder (the report
    // name titles the print job). True when something was printed.
    std::function<bool(const std::string& reportName, const std::filesystem::path& folder, int pageCount, bool quickPrint)>
        PrintPages;
    // The preview window on the pages, modal.
    std::function<void(const std::string& reportName, const std::filesystem::path& folder, int pageCount)> ShowPreview;
    // Whether the current printer can print now.
    std::function<bool()> PrinterReady;
};
void SetPrintHost(TPrintHost host);
const TPrintHost& PrintHost();

// The template's bands: lines above the data band, the data band (from the
// first to the last line holding a body field "#...", with the lines merged
// into it) and the lines below it. No body field: every line is a header.
struct TReportBands {
    int Header = 0, Data = 0, Footer = 0;
};
TReportBands TemplateBands(const TReportModel& m);

// Data rows of the template that fit on its page between the margins, with
// the header and footer bands of every table the page stacks, the lines at
// their laid-out heights; 0 when not even one row fits; -1 when the
// template has no data band (nothing to limit).
int RowsThatFit(const TReportModel& m);
// The message for a style whose page holds no data row.
inline constexpr const char* NoRowFitsMessage = "打印样式的纸张太小或边距太大，一页放不下一行数据，请重新设置报表页面！";

class TReportRun {
public:
    TReportRun();
    ~TReportRun();
    TReportRun(const TReportRun&) = delete;
    TReportRun& operator=(const TReportRun&) = delete;

    // Published settings (all but the first three set from the template).
    std::string ReportFile;
    bool AutoGroup = false;
    bool EnableEdit = false;
    int DataLine = 30;
    bool FixRow = false;
    bool UsePos = false;
    int StartPage = 0;
    bool QuickPrint = false;
    bool Wrap = false;
    int FenDan = 0;
    std::string FenField;
    int FenMode = 0;
    int FenBegin = 0, FenEnd = 0;
    int OneRow = 0;
    bool OnePage = false;
    int Fwidth() const { return fwidth_; }
    int Fheigth() const { return fheigth_; }

    // Reads a template stream; false (after a message) for a wrong version
    // or a damaged stream, and then nothing is built.
    bool LoadTemplate(TMemoryStream& stream);
    // Attaches the packets (nullptr or a packet without columns: none).
    // False only when the data sets cannot be opened; invalid data is
    // reported and marks the run so that no page is written.
    bool SetData(const TDataPacket* header, const TDataPacket* body);
    // Writes all page files.
    void BuildPages();
    // Prints the pages through the print host.
    bool PrintAllPages();
    // Prepares split documents or groups again after a settings change.
    void PrepareRuns();
    void SetUserFieldCount(int n);
    bool SetUserField(int index, const TExpressInfo& field);
    std::vector<std::string> FieldsOf(bool fromBody) const;

    // The engine's private page folder (mode 0700), removed with the engine.
    const std::filesystem::path& PageFolder() const { return pageFolder_; }
    std::filesystem::path PageFile(int n) const { return pageFolder_ / (std::to_string(n) + ".tmp"); }

    // Run state.
    int CurrentPage = 1;
    int PageCount = 1;
    int TableOnPage = 1;
    int RowSequence = 1;
    int RowsOnPage = 0;
    std::vector<TFenDanType> Groups;
    TFenDanType CurrentGroup;
    bool StartRecMode = false;
    bool DataInvalid = false;
    int HeaderLineCount = 0, DataLineCount = 0, FooterLineCount = 0;

    TReportModel& Template() { return *template_; }
    TRptClientDataSet& HeaderDataSet() { return header_; }
    TRptClientDataSet& BodyDataSet() { return body_; }

    // Cell filling (exposed for the designer's preview of one cell and for
    // tests): the value of a reference cell on the current records.
    std::string FillCell(const TReportCell& cell);
    std::string FormatCellValue(const TReportCell& cell, const std::string& text);
    double PageTotal(const std::string& field, const std::string& cellText);
    double RunningTotal(const std::string& field, const std::string& cellText);
    double GrandTotal(const std::string& field, const std::string& cellText);
    double DocumentTotal(const std::string& field, const std::string& cellText);
    void ComputeBands();
    // Pages written by the last BuildPages.
    int PagesWritten() const { return pagesWritten_; }

private:
    void ClearPageFiles();
    void CountPages();
    void PrepareSplit();
    void PrepareGroups();
    bool BuildSplitSummary();
    void RunPageLoop();
    void NormalLoop();
    void ContinuousLoop();
    void SplitLoop();
    void StartRecordLoop();
    void GroupLoop();
    void AddOutputLine(TReportLine& templateLine, bool fill);
    void AddHeaderBand();
    void AddDataBand();
    void AddFooterBand();
    void AddFillers(int n);
    void AddPageFillers();
    int FooterBandHeight() const;
    // Closes a table with the footer band; `more`: rows follow, of the same
    // document or (not `sameDocument`) of the next header record's, which
    // adds its own header band.
    void EndTable(bool more, bool sameDocument = true);
    void WritePage();
    void FlushPage();
    void CheckPageHeight();
    void MakeContinuousPage(int contentHeight, int contentWidth);
    std::string FieldText(TField* field, bool fromBody);
    std::string PageVariable(const std::string& name);
    std::string CompositeText(const std::string& name, bool fromBody, const TReportCell& cell);
    double SumRecords(const std::string& field, int skip, int count, const std::string& label, bool withMessage);
    int EarlierRecords() const;
    // Pages that hold the rows that fit them rather than the rows per page:
    // rows taller than the style's, or group printing.
    bool BrokenByHeight() const { return heightBreaks_ || (template_->PrintOptions & 2) != 0; }
    bool SplitActive() const { return FenDan == 1; }
    void ReadStartRange(int& startRec, int& endRec);

    std::unique_ptr<TReportModel> template_;
    std::unique_ptr<TReportModel> page_;
    TRptClientDataSet header_;
    TRptClientDataSet body_;
    std::map<const TReportCell*, TReportCell*> cellMap_;
    std::filesystem::path pageFolder_;
    int fwidth_ = 768, fheigth_ = 1058;
    int currentGroupIndex_ = -1;
    // Tables finished of the current document (split document or
    // start-record range): the table being filled is the next one, and its
    // page and running totals count the rows of the tables before it.
    int documentTables_ = 0;
    int DocumentTable() const { return documentTables_ + 1; }
    // A table has bands on the page that no footer has closed yet.
    bool tableOpen_ = false;
    // Tables of the current start-record range, and whether the table
    // being filled is its last.
    int VoucherTables() const;
    bool LastTableOfVoucher() const;
    int rowCountVar_ = 0;
    int lastVisited_ = 0;
    // The values of a summed body field and their running sums, per build.
    struct FieldSums {
        std::vector<double> Values, Running;
        int Decimals = 0;   // the most decimals any value has
    };
    std::map<std::string, FieldSums> prefixSums_;
    int pagesWritten_ = 0;
    // Pages of the normal loop broken by height (a row taller than the
    // style's, wrapped text): the pages then hold fewer rows than DataLine,
    // so page totals follow the rows each page really holds, and the pages
    // are built a second time with the page count the first build found.
    bool heightBreaks_ = false;
    int forcedPageCount_ = 0;
    // The build is the first of BuildPages; pages of it were counted but
    // not written.
    bool firstPass_ = true;
    bool pagesSkipped_ = false;
    int pageFirstRecord_ = 0;   // body records of the document before the current table
    int pageRows_ = 0;          // body records in the current table
    int footerHeight_ = 0;
    bool RowOverflows() const;
    bool summaryBuilt_ = false;
};
