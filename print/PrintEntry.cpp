// The preview and print run, the launcher run and the default style.
#include "PrintEntry.h"
#include "C_RPTStream.h"
#include "Unit_main.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include "platform/ui/Forms.h"

#include <algorithm>
#include <dlfcn.h>

namespace Print {

std::string CompleteLauncherName(const std::string& name) {
    const auto sep = name.find_last_of("/\\");
    const std::string file = sep == std::string::npos ? name : name.substr(sep + 1);
    return file.find('.') == std::string::npos ? name + ".KTX" : name;
}

std::string CompletePreviewName(const std::string& name) {
    return name.find('.') == std::string::npos ? name + ".KTX" : name;
}

bool MissingPacket(const TDataPacket* p) { return !p || p->Columns.empty(); }

namespace {
// The folder of the file that holds this code, found when the library is
// loaded: the loader may name it relative to the working folder of that
// moment.
std::filesystem::path FindLibraryFolder() {
    Dl_info info{};
    std::error_code ec;
    if (::dladdr(reinterpret_cast<void*>(&FindLibraryFolder), &info) && info.dli_fname) {
        std::filesystem::path file(info.dli_fname);
        if (file.is_relative() && file.string().find('/') == std::string::npos) file = std::filesystem::read_symlink("/proc/self/exe", ec);
        auto p = std::filesystem::canonical(file, ec);
        if (!ec) return p.parent_path();
    }
    return {};
}
const std::filesystem::path gLibraryFolder = FindLibraryFolder();
} // namespace

std::filesystem::path LibraryFolder() { return gLibraryFolder.empty() ? ModuleDir() : gLibraryFolder; }

void InstallMessageBoxes() {
    SetMessageHandler([](const std::string& text, const std::string& caption, int flags) {
        return MessageBox(text, caption, static_cast<unsigned>(flags));
    });
}

// ---- default style --------------------------------------------------------------

namespace {

void NoBorders(TReportCell* c) {
    c->SetTopLine(false);
    c->SetLeftLine(false);
    c->SetRightLine(false);
    c->SetBottomLine(false);
}

TReportCell* AddCell(TReportLine* line, const std::string& text, int width, int align = 0) {
    TReportCell* c = line->AddCell();
    c->SetCellWidth(width);
    c->SetCellText(text);
    c->HorzAlign = align;
    return c;
}

// Pixels a column needs: its title or its widest value (the column size in
// GBK bytes), 6 pixels a byte at the 9-point font, within 40..240.
int ColumnWidth(const TColumnDesc& c) {
    const int titleBytes = static_cast<int>(gbk::byteLength(c.Name));
    int valueBytes = c.Size > 0 ? c.Size : 10;
    switch (c.DataType) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: valueBytes = 12; break;
    case TFieldType::ftInteger:
    case TFieldType::ftSmallint:
    case TFieldType::ftLargeint: valueBytes = 8; break;
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: valueBytes = 10; break;
    default: break;
    }
    return std::clamp(std::max(titleBytes, std::min(valueBytes, 40)) * 6 + 12, 40, 240);
}

// A header field of the window itself, as opposed to the values every
// print carries (dates, operator, the company's details) and the engine's
// own start-record switches. A name that a cell reference could not hold
// is left out.
bool IsOwnHeaderField(const std::string& name) {
    static const char* const common[] = {"系统日期", "系统时间", "登录日期", "操作员", "公司名称", "公司地址", "公司电话",
                                         "公司税号", "公司银行账号", "公司传真", "STARTREC", "ENDREC"};
    for (const char* c : common)
        if (SameText(name, c)) return false;
    return !name.empty() && name.find_first_of("+#@`") == std::string::npos;
}

} // namespace

void BuildDefaultTemplate(const TDataPacket* header, const TDataPacket* body, const std::string& reportName, TReportModel& m) {
    m.ClearLines();
    const auto sep = reportName.find_last_of("/\\");
    std::string title = sep == std::string::npos ? reportName : reportName.substr(sep + 1);
    if (const auto dot = title.rfind('.'); dot != std::string::npos) title.erase(dot);
    // Window captions end the name at their "-" (销售单-): the title does not.
    while (title.size() > 1 && title.back() == '-') title.pop_back();

    std::vector<TColumnDesc> cols;
    if (!MissingPacket(body)) cols = body->Columns;
    std::vector<int> widths;
    int natural = 0;
    for (const auto& c : cols) {
        widths.push_back(ColumnWidth(c));
        natural += widths.back();
    }
    // Portrait A4 unless the columns need the width of landscape.
    const int margin = MMToPixels(20);
    const int portraitWidth = TenthMMToPixels(2100) - 2 * margin;
    const bool landscape = natural > portraitWidth;
    m.Borientation = landscape ? 1 : 0;
    m.PaperName = "A4";
    m.PageWidthMM = landscape ? 2970 : 2100;
    m.PageHeightMM = landscape ? 2100 : 2970;
    m.SetPageSize(TenthMMToPixels(m.PageWidthMM), TenthMMToPixels(m.PageHeightMM));
    m.LeftMarginMM = m.TopMarginMM = m.RightMarginMM = m.BottomMarginMM = 20;
    m.LeftMarginPx = m.TopMarginPx = m.RightMarginPx = m.BottomMarginPx = margin;
    m.NewPageHeader = true;
    m.TablesPerPage = 1;
    const int width = m.PageWidth() - 2 * margin;
    // Columns share the printable width in proportion to what they need.
    if (!widths.empty()) {
        int used = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            widths[i] = i + 1 == widths.size() ? width - used : std::max(10, widths[i] * width / natural);
            used += widths[i];
        }
    }

    TReportLine* t = m.AddLine();
    TReportCell* tc = AddCell(t, title, width, 1);
    TLogFont big = tc->LogFont();
    big.lfHeight = -21;
    big.lfWeight = 700;
    tc->SetLogFont(big);
    NoBorders(tc);

    TReportLine* info = m.AddLine();
    const bool company = !MissingPacket(header) && header->IndexOfColumn("公司名称") >= 0;
    const int side = std::min(width / 3, 200);
    NoBorders(AddCell(info, company ? "@公司名称" : "", width - 2 * side));
    NoBorders(AddCell(info, "`日期", side, 1));
    NoBorders(AddCell(info, "`总页码", side, 2));

    if (!cols.empty()) {
        // The window's own header values (a bill's customer and number, a
        // voucher's number and date, a book's conditions), three to a line
        // under the company, so that the print shows what the window does.
        std::vector<std::string> own;
        if (!MissingPacket(header))
            for (const auto& c : header->Columns)
                if (IsOwnHeaderField(c.Name)) own.push_back(c.Name);
        const int third = width / 3;
        for (std::size_t i = 0; i < own.size(); i += 3) {
            TReportLine* l = m.AddLine();
            int used = 0;
            for (std::size_t k = i; k < std::min(own.size(), i + 3); ++k) {
                const int slot = k + 1 == own.size() || k == i + 2 ? width - used : third;
                const int label = std::min(static_cast<int>(gbk::byteLength(own[k])) * 6 + 18, slot / 2);
                NoBorders(AddCell(l, own[k] + "：", label));
                NoBorders(AddCell(l, "@" + own[k], slot - label));
                used += slot;
            }
        }
        TReportLine* heads = m.AddLine();
        TReportLine* data = m.AddLine();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            AddCell(heads, cols[i].Name, widths[i], 1);
            TReportCell* d = AddCell(data, "#" + cols[i].Name, widths[i]);
            const auto type = cols[i].DataType;
            if (type == TFieldType::ftFloat || type == TFieldType::ftCurrency || type == TFieldType::ftBCD ||
                type == TFieldType::ftInteger || type == TFieldType::ftSmallint || type == TFieldType::ftLargeint)
                d->HorzAlign = 2;
        }
    } else if (!MissingPacket(header)) {
        // Only a header: one line per header value.
        for (const auto& c : header->Columns) {
            TReportLine* l = m.AddLine();
            AddCell(l, c.Name, width / 3);
            AddCell(l, "@" + c.Name, width - width / 3);
        }
    }
    m.UpdateLayout();
    // As many rows per page as fit below the header lines.
    int headHeight = 0, rowHeight = 16;
    for (int i = 0; i < m.LineCount(); ++i) {
        if (!cols.empty() && i == m.LineCount() - 1) rowHeight = std::max(m.Line(i)->GetLineHeight(), 1);
        else headHeight += m.Line(i)->GetLineHeight();
    }
    m.MaxDataLines = std::max(1, (m.Pageheight() - 2 * margin - headHeight) / rowHeight);
}

// ---- preview and print ----------------------------------------------------------

int RunPreviewOrPrint(const TDataPacket* header, const TDataPacket* body, const std::string& reportName, int mode) {
    if (reportName.empty()) {
        ShowInfoBox("传入数据不合法");
        return -2;
    }
    const bool preview = (mode & 0xFF) == 0;
    int result = 0;
    TRptModeFile store;
    TMemoryStream stream;
    try {
        TReportRun run;
        const std::string name = CompletePreviewName(reportName);
        int style = store.ReadPTmodeID(name);
        // A name that ends in two digits is stored under its key without
        // them: such a report has its style, and a default one must not
        // replace it.
        if (style == -1 && TemplateKey(name) != name) style = store.ReadPTmodeID(TemplateKey(name));
        if (style == -1) {
            // A report without a style gets a basic one made from its
            // packets, stored like any other so that it can be designed.
            if (MissingPacket(header) && MissingPacket(body)) {
                ShowMsgBox("指定的打印样式不存在，请用自定义编辑进行修改!", mbIconError);
                return 0;
            }
            TReportModel model;
            BuildDefaultTemplate(header, body, name, model);
            TMemoryStream made;
            model.SaveToStream(made, kTemplateVersion);
            if (!store.WriteRPTMode(0, name, "默认样式", made)) return 0;
            style = 0;
        }
        if (!store.ReadRPTMode(style, name, stream, nullptr)) {
            if (store.NotStored()) ShowMsgBox("指定的打印样式不存在，请用自定义编辑进行修改!", mbIconError);
            return 0;
        }
        run.ReportFile = name;
        if (!run.LoadTemplate(stream)) return 0;
        if (run.Template().CanSavePrinterName && PrinterHooks().SelectPrinter) {
            try {
                PrinterHooks().SelectPrinter(run.Template().PrinterName);
            } catch (...) {
                // A printer that is not listed leaves the current one.
            }
        }
        // Only printing needs a ready printer; a preview never does.
        if (!preview && PrintHost().PrinterReady && !PrintHost().PrinterReady()) {
            ShowInfoBox(PrintResourceText(rsPrinterNotReady));
            return 0;
        }
        run.SetData(header, body);
        if (run.DataInvalid) return 0;
        run.BuildPages();
        if (run.PagesWritten() == 0) return 0;
        if (!preview) {
            run.PrintAllPages();
        } else {
            if (PrintHost().ShowPreview) PrintHost().ShowPreview(name, run.PageFolder(), run.PageCount);
            else ShowInfoBox("打印预览尚未安装。");
            result = 1000 + store.CurrentStyle;
        }
    } catch (const std::exception& e) {
        ShowMsgBox(std::string("打印预览时出错！") + e.what(), mbIconError);
    }
    return result;
}

int RunLauncher(const TDataPacket* header, const TDataPacket* body, const std::string& reportName) {
    if (MissingPacket(header) && MissingPacket(body)) return -1;
    if (reportName.empty()) return -2;
    int result = 0;
    std::unique_ptr<TfrmMain> launcher;
    try {
        launcher = std::make_unique<TfrmMain>(nullptr);
        launcher->ModeFile = std::make_unique<TRptModeFile>();
        launcher->Caption = PrintResourceText(rsPrintManagerTitle);
        if (!MissingPacket(header)) launcher->HeaderData = *header;
        if (!MissingPacket(body)) launcher->BodyData = *body;
        launcher->ReportName = CompleteLauncherName(reportName);
        launcher->RefreshStyles();
        // The restriction covers the custom-edit button as well as its key.
        if (UpperCase(GetConfig("PRINTLIMIT")) == "NO") launcher->SetCustomEditEnabled(false);
        if (UpperCase(GetConfig("QUICKPRINTENTER")) == "YES") {
            result = RunPreviewOrPrint(launcher->HeaderData ? &*launcher->HeaderData : nullptr,
                                       launcher->BodyData ? &*launcher->BodyData : nullptr, launcher->ReportName, 1);
        } else {
            launcher->ShowModal();
            result = 1001 + launcher->Cmb_PrintType->ItemIndex;
        }
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("打印失败原因：") + e.what());
        result = 0;
    }
    return result;
}

} // namespace Print
