// The preview and print run, the launcher run and the default style.
#include "PrintEntry.h"
#include "C_RPTStream.h"
#include "Unit_main.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "print/measure/FontMeasurer.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include "platform/ui/Forms.h"

#include <QGuiApplication>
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

// A length measured at the cells' default font, at `font`'s size.
int AtFontSize(int pixels, const TLogFont& font) {
    const int base = std::abs(DefaultLogFont().lfHeight), size = std::abs(font.lfHeight);
    return base > 0 && size > 0 && size != base ? (pixels * size + base / 2) / base : pixels;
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

// Pixels a one-line text needs in the cells' default font with the cell's
// margins and borders. Without a window system: an ASCII character up to 8,
// any other 13, bounds that hold for the fonts the faces map to.
int TextNeed(const std::string& s, const TLogFont& font = DefaultLogFont()) {
    // With a window system the real font measures the text, as the engine
    // and the painter will.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return FontMeasurer().TextWidth(font, s, 0) + 12;
    int ascii = 0, other = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++ascii;
            ++i;
        } else {
            ++other;
            i += c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        }
    }
    return AtFontSize(ascii * 8 + other * 13, font) + 12;
}

// A figure: digits with an optional sign, thousands commas and one point.
bool IsFigureText(const std::string& s) {
    std::size_t i = s.size() > 1 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digit = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.' && !point) point = true;
        else if (c != ',') return false;
    }
    return digit;
}

bool IsNumberType(TFieldType type) {
    return type == TFieldType::ftFloat || type == TFieldType::ftCurrency || type == TFieldType::ftBCD ||
           type == TFieldType::ftInteger || type == TFieldType::ftSmallint || type == TFieldType::ftLargeint;
}

struct ColumnPlan {
    int Need = 0;         // pixels its title and widest value need
    // Pixels its widest text value needs on one line. A text column asks
    // for at most 240 pixels (Need), so a longer value wraps.
    int Widest = 0;
    // The least it can be given: a figure or code column its widest value
    // (its title wraps), a text column 16 pixels.
    int Least = 16;
    // Every value is a figure or a code (ASCII without blanks, which cannot
    // wrap): the column is never narrower than its widest value.
    bool Figures = false;
    // Every value is a number (a number column, or texts that are all
    // figures, as a window's grid hands them over).
    bool Numbers = false;
    // Figures handed over as texts all with the same decimals (-1: not so)
    // and some with thousands separators: a total is shown the same way.
    int Decimals = -1;
    bool Grouped = false;
};

bool IsCodeText(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || c == ' ') return false;
    return true;
}

ColumnPlan PlanColumn(const TDataPacket& body, std::size_t index, const TLogFont& font) {
    const TColumnDesc& c = body.Columns[index];
    ColumnPlan plan;
    plan.Need = std::max(AtFontSize(ColumnWidth(c), font), TextNeed(c.Name, font));
    const auto type = c.DataType;
    plan.Figures = plan.Numbers = IsNumberType(type);
    if (plan.Figures) plan.Least = std::min(plan.Need, AtFontSize(12 * 6, font) + 12);
    if (type != TFieldType::ftString && type != TFieldType::ftWideString) return plan;
    bool any = false, allFigures = true, allCodes = true, sameDecimals = true;
    int widest = 0, decimals = -1;
    for (const auto& row : body.Rows) {
        if (index >= row.size() || row[index].isNull()) continue;
        const std::string v = row[index].asString();
        if (v.empty()) continue;
        any = true;
        if (allFigures && !IsFigureText(v)) allFigures = false;
        if (allCodes && !IsCodeText(v)) allCodes = false;
        widest = std::max(widest, TextNeed(v, font));
        const auto point = v.find('.');
        const int d = point == std::string::npos ? 0 : static_cast<int>(v.size() - point - 1);
        if (decimals >= 0 && d != decimals) sameDecimals = false;
        decimals = d;
        plan.Grouped = plan.Grouped || v.find(',') != std::string::npos;
    }
    if (!any) return plan;
    plan.Figures = allFigures || allCodes;
    plan.Numbers = allFigures;
    if (allFigures && sameDecimals) plan.Decimals = decimals;
    // Measured from the values themselves; a long text may wrap, a figure
    // is never cut.
    plan.Need = std::max({40, TextNeed(c.Name, font), plan.Figures ? widest : std::min(widest, 240)});
    plan.Least = plan.Figures ? std::max(widest, 24) : 16;
    plan.Widest = widest;
    return plan;
}

// The widths of the columns within `width` (`natural` the sum of what they
// need). Columns that need no more share it in proportion to what they
// need. Otherwise figure columns keep what they need and text columns share
// the rest, wrapping; where that leaves a text column less than 16 pixels,
// figure columns keep their widest value (their titles wrap), text columns
// 16 pixels, and what is left goes to every column in proportion to what it
// lacks. False when even that cuts a figure: the columns then share the
// width in proportion to what they need.
bool FitColumns(const std::vector<ColumnPlan>& plans, int natural, int width, std::vector<int>& widths) {
    widths.assign(plans.size(), 0);
    if (plans.empty()) return true;
    int figures = 0, texts = 0, textCount = 0, least = 0;
    for (const ColumnPlan& p : plans) {
        if (p.Figures) figures += p.Need;
        else {
            texts += p.Need;
            ++textCount;
        }
        least += p.Least;
    }
    const int rest = width - figures;
    if (natural > width && textCount > 0 && rest >= 16 * textCount) {
        // Text columns narrower than 16 pixels by their share are held at
        // 16 and the others share what is left.
        std::vector<bool> held(plans.size(), false);
        int left = rest, leftNeed = texts;
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t i = 0; i < plans.size(); ++i) {
                if (plans[i].Figures || held[i] || leftNeed <= 0) continue;
                if (plans[i].Need * left / leftNeed < 16) {
                    held[i] = true;
                    left -= 16;
                    leftNeed -= plans[i].Need;
                    changed = true;
                }
            }
        }
        std::size_t lastShared = plans.size();
        int used = 0;
        for (std::size_t i = 0; i < plans.size(); ++i) {
            if (plans[i].Figures) widths[i] = plans[i].Need;
            else if (held[i]) widths[i] = 16;
            else {
                widths[i] = plans[i].Need * left / std::max(leftNeed, 1);
                lastShared = i;
            }
            used += widths[i];
        }
        // Rounding leaves a few pixels: the last shared text column takes
        // them (the last text column when every one is held).
        if (lastShared == plans.size())
            for (std::size_t i = 0; i < plans.size(); ++i)
                if (!plans[i].Figures) lastShared = i;
        widths[lastShared] += width - used;
        return true;
    }
    if (natural > width && least <= width) {
        const int lacking = natural - least;
        int used = 0;
        for (std::size_t i = 0; i < plans.size(); ++i) {
            const int lack = plans[i].Need - plans[i].Least;
            widths[i] = plans[i].Least + (lacking > 0 ? static_cast<int>(static_cast<long long>(lack) * (width - least) / lacking) : 0);
            used += widths[i];
        }
        widths.back() += width - used;
        return true;
    }
    int used = 0;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        widths[i] = std::max(10, plans[i].Need * width / natural);
        used += widths[i];
    }
    widths.back() = std::max(10, widths.back() + width - used);
    return natural <= width;
}

// A column whose sum means something: numbers of a quantity or an amount
// (金额, 税额, 价税合计), not a price, rate or discount.
bool IsTotalColumn(const TColumnDesc& c, const ColumnPlan& plan) {
    if (!plan.Numbers) return false;
    const std::string& n = c.Name;
    auto has = [&n](const char* part) { return n.find(part) != std::string::npos; };
    auto endsWith = [&n](const std::string& tail) { return n.size() >= tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0; };
    return has("数量") || endsWith("额") || has("合计");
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

// The signatures of a document (a voucher's 会计主管 … 制单): printed on a
// line of their own under the rows.
bool IsSignatureField(const std::string& name) {
    static const char* const signatures[] = {"会计主管", "记账", "审核", "出纳", "制单"};
    for (const char* c : signatures)
        if (name == c) return true;
    return false;
}

// An amount column (its title ends in 金额): summed in a 合计 line under the
// rows.
bool IsAmountColumn(const std::string& name) {
    static const std::string tail = "金额";
    return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// A total shown as its column's figures are: their decimals, their
// thousands separators.
void ShowAsColumn(TReportCell* total, const ColumnPlan& plan) {
    if (plan.Decimals < 0) return;
    total->DisplayFormat = plan.Decimals;
    total->AccountFormat = plan.Grouped;
}

// A body that carries its own totals rows: a report window's list ends
// with the row its grid totals (合计), a book has its 本月合计 and 本年累计
// rows, a grouped list its 小计 rows. The style prints them as rows and
// adds no totals of its own, which would count figures twice or add up
// running balances.
bool CarriesOwnTotals(const TDataPacket& body) {
    auto endsWith = [](const std::string& t, std::string_view tail) {
        return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const auto& row : body.Rows)
        for (const Variant& v : row) {
            if (!v.isString()) continue;
            const std::string t = Trim(v.toString());
            if (t == "总计" || endsWith(t, "合计") || endsWith(t, "小计") || endsWith(t, "累计")) return true;
        }
    return false;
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
    auto planAt = [&](const TLogFont& font, int& natural) {
        std::vector<ColumnPlan> out;
        natural = 0;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            out.push_back(PlanColumn(*body, i, font));
            natural += out.back().Need;
        }
        return out;
    };
    TLogFont font = DefaultLogFont();
    int natural = 0;
    std::vector<ColumnPlan> plans = planAt(font, natural);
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
    // The columns in the cells' own font; where even landscape cannot hold
    // their figures whole, in a smaller one (down to 6 points), so that a
    // figure is never cut. Only where that does not do either do the
    // columns share the width in proportion as before.
    std::vector<int> widths;
    bool fitted = FitColumns(plans, natural, width, widths);
    for (int size = std::abs(font.lfHeight) - 1; !fitted && size >= 8; --size) {
        TLogFont smaller = font;
        smaller.lfHeight = -size;
        int n = 0;
        std::vector<ColumnPlan> p = planAt(smaller, n);
        std::vector<int> w;
        if (FitColumns(p, n, width, w)) {
            font = smaller;
            plans = std::move(p);
            natural = n;
            widths = std::move(w);
            fitted = true;
        }
    }
    std::vector<bool> wraps(widths.size(), false);
    for (std::size_t i = 0; i < widths.size(); ++i)
        wraps[i] = !plans[i].Figures && widths[i] < std::max(plans[i].Need, plans[i].Widest);
    // The most lines a wrapped value of these rows takes: the rows per page
    // are counted for it, so that wrapped rows never run off the paper. A
    // column narrower than a character still takes one character a line.
    int rowLines = 1;
    const int charWidth = std::max(1, TextNeed("中", font) - 12);
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (wraps[i]) {
            // a tenth of each line kept for breaks that fall short of the edge
            const int text = std::max(1, plans[i].Need - 12),
                      room = std::max(charWidth * 9 / 10, std::max(1, (widths[i] - 12) * 9 / 10));
            rowLines = std::max(rowLines, (text + room - 1) / room);
        }
    const bool smallerFont = !(font == DefaultLogFont());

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
    // A document prints its own date (a voucher's 制单日期, a bill's
    // 录单日期), a list the day it is printed.
    std::string dateCell = "`日期";
    if (!MissingPacket(header))
        for (const char* own : {"制单日期", "录单日期"})
            if (header->IndexOfColumn(own) >= 0) {
                dateCell = std::string("@") + own;
                break;
            }
    NoBorders(AddCell(info, dateCell, side, 1));
    NoBorders(AddCell(info, "`总页码", side, 2));

    int dataLine = -1;   // the rows' line, when there are columns
    if (!cols.empty()) {
        // The window's own header values (a bill's customer and number, a
        // voucher's number and date, a book's conditions), three to a line
        // under the company, so that the print shows what the window does.
        std::vector<std::string> own, signatures;
        if (!MissingPacket(header))
            for (const auto& c : header->Columns) {
                if (!IsOwnHeaderField(c.Name)) continue;
                (IsSignatureField(c.Name) ? signatures : own).push_back(c.Name);
            }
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
        dataLine = m.LineCount();
        TReportLine* data = m.AddLine();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            // A title wider than its squeezed column wraps rather than
            // being cut.
            TReportCell* head = AddCell(heads, cols[i].Name, widths[i], 1);
            if (smallerFont) head->SetLogFont(font);
            if (TextNeed(cols[i].Name, font) > widths[i]) {
                head->CellWrap = true;
                m.Wrap = true;
            }
            TReportCell* d = AddCell(data, "#" + cols[i].Name, widths[i]);
            if (smallerFont) d->SetLogFont(font);
            if (wraps[i]) {
                d->CellWrap = true;
                m.Wrap = true;
            }
            if (plans[i].Numbers) d->HorzAlign = 2;   // figures, also as texts, to the right
        }
        const bool ownTotals = CarriesOwnTotals(*body);
        if (signatures.empty()) {
            // Under the rows the totals of the quantities and amounts (the
            // bill's total among them), filled on the last page.
            std::vector<bool> summed(cols.size(), false);
            bool anyTotal = false;
            for (std::size_t i = 1; i < cols.size(); ++i) {
                summed[i] = IsTotalColumn(cols[i], plans[i]);
                anyTotal = anyTotal || summed[i];
            }
            if (anyTotal && !ownTotals) {
                TReportLine* totals = m.AddLine();
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    TReportCell* t = AddCell(totals, i == 0 ? std::string("合计") : summed[i] ? "^" + cols[i].Name : "",
                                             widths[i], i == 0 ? 1 : 0);
                    if (smallerFont) t->SetLogFont(font);
                    if (summed[i]) t->HorzAlign = 2;
                    ShowAsColumn(t, plans[i]);
                }
            }
        } else {
            // A signed document (a voucher) closes with the 合计 of its amounts
            // (on the last page) and its signatures under the rows.
            bool amounts = false;
            for (const auto& c : cols) amounts = amounts || IsAmountColumn(c.Name);
            if (amounts && !ownTotals) {
                TReportLine* totals = m.AddLine();
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    TReportCell* t = IsAmountColumn(cols[i].Name) ? AddCell(totals, "^" + cols[i].Name, widths[i], 2)
                                                                  : AddCell(totals, i == 0 ? "合计" : "", widths[i], i == 0 ? 1 : 0);
                    if (IsAmountColumn(cols[i].Name)) ShowAsColumn(t, plans[i]);
                    if (smallerFont) t->SetLogFont(font);
                }
            }
            TReportLine* l = m.AddLine();
            const int slot = width / static_cast<int>(signatures.size());
            int used = 0;
            for (std::size_t k = 0; k < signatures.size(); ++k) {
                const int w = k + 1 == signatures.size() ? width - used : slot;
                const int label = std::min(static_cast<int>(gbk::byteLength(signatures[k])) * 6 + 18, w / 2);
                NoBorders(AddCell(l, signatures[k] + "：", label));
                NoBorders(AddCell(l, "@" + signatures[k], w - label));
                used += w;
            }
        }
    } else if (!MissingPacket(header)) {
        // Only a header: one line per header value.
        for (const auto& c : header->Columns) {
            TReportLine* l = m.AddLine();
            AddCell(l, c.Name, width / 3);
            AddCell(l, "@" + c.Name, width - width / 3);
        }
    }
    // As many rows per page as fit below the header lines. Cells measure
    // with the library-wide wrap switch: the header lines as they will print
    // (wrapped titles with the template's switch), the row as one line of
    // values (its "#field" texts are not what prints), counted rowLines
    // times. The switch is left as it was.
    const bool wrapBefore = ReportWrapSwitch();
    SetReportWrapSwitch(false);
    m.UpdateLayout();
    const int rowHeight = dataLine < 0 ? 16 : std::max(m.Line(dataLine)->GetLineHeight(), 1);
    SetReportWrapSwitch(m.Wrap);
    m.UpdateLayout();
    // Every line but the rows' own takes its room on the page: the header
    // lines above, the totals and signatures below.
    int headHeight = 0;
    for (int i = 0; i < m.LineCount(); ++i)
        if (i != dataLine) headHeight += m.Line(i)->GetLineHeight();
    SetReportWrapSwitch(wrapBefore);
    m.MaxDataLines = std::max(1, (m.Pageheight() - 2 * margin - headHeight) / (rowHeight * rowLines));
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
        // A report without a style gets a basic one made from its packets,
        // stored like any other so that it can be designed. Until somebody
        // designs one, it is made again from each print's packets: the
        // columns are as wide as this print's figures, not as the first
        // print's, which cut larger ones.
        if (style == -1 || (style == 0 && store.BasicStyleIsMade(name))) {
            if (MissingPacket(header) && MissingPacket(body)) {
                ShowMsgBox("指定的打印样式不存在，请用自定义编辑进行修改!", mbIconError);
                return 0;
            }
            TReportModel model;
            BuildDefaultTemplate(header, body, name, model);
            TMemoryStream made;
            model.SaveToStream(made, kTemplateVersion);
            if (!store.WriteRPTMode(0, name, MadeStyleMemo, made)) return 0;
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
