// The report engine: data attachment, bands, page loops and page files.
// Cell references and totals are in ReportFill.cpp.
#include "ReportRun.h"
#include "ReportFill.h"
#include "print/core/PrintUtils.h"
#include "print/core/TemplateStream.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <unistd.h>

namespace {

// Thrown past the page loops when a page file could not be written (a full
// disk): the pages after it would fail the same way, each with its message.
struct PageNotWritten {};

TPrintHost& HostSlot() {
    static TPrintHost h;
    return h;
}

// A private folder for the page files of one run: in the user's runtime
// folder when there is one, else in the temporary folder; mode 0700.
std::filesystem::path MakePageFolder() {
    std::vector<std::filesystem::path> bases;
    if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) bases.emplace_back(rt);
    std::error_code ec;
    const auto tmp = std::filesystem::temp_directory_path(ec);
    if (!ec) bases.push_back(tmp);
    bases.emplace_back("/tmp");
    for (const auto& base : bases) {
        if (!std::filesystem::is_directory(base, ec) || ::access(base.c_str(), W_OK | X_OK) != 0) continue;
        std::string pattern = (base / "print-pages-XXXXXX").string();
        if (::mkdtemp(pattern.data())) return pattern;
    }
    throw Exception("无法建立打印页面的临时目录");
}

// Pixels of the design grid to 0.1 mm.
int PixelsToTenthMM(int px) { return static_cast<int>(std::lround(px * 10.0 / (0.03937 * kScreenPixelsPerInch))); }

// Split key of a record's text by the split mode (character positions
// count from 1).
std::string SplitKey(const std::string& v, int mode, int begin, int end) {
    const auto cps = Print::Internal::CodePoints(v);
    auto join = [&](std::size_t from, std::size_t to) {
        std::string s;
        for (std::size_t i = from; i < to && i < cps.size(); ++i) s += cps[i];
        return s;
    };
    switch (mode) {
    case 1: return v;
    case 2: return join(0, static_cast<std::size_t>(std::max(begin, 0)));
    case 3: {
        const std::size_t n = static_cast<std::size_t>(std::max(end, 0));
        return join(cps.size() > n ? cps.size() - n : 0, cps.size());
    }
    case 4: return begin >= 1 && end >= begin ? join(static_cast<std::size_t>(begin - 1), static_cast<std::size_t>(end)) : std::string();
    default: return {};
    }
}

void LoadPacket(TRptClientDataSet& ds, const TDataPacket* p, const char* placeholder) {
    ds.Close();
    if (!p || p->Columns.empty()) {
        TDataPacket ph;
        ph.Columns.push_back({placeholder, TFieldType::ftString, 5});
        ph.Rows.push_back({Variant(std::string(" "))});
        ds.SetData(ph);
    } else {
        ds.SetData(*p);
    }
}

// The texts of every record of the data set, in its order, for the named
// fields (a missing field gives empty texts).
std::vector<std::vector<std::string>> RecordTexts(TRptClientDataSet& ds, const std::vector<std::string>& fields) {
    std::vector<std::vector<std::string>> out;
    std::vector<TField*> f;
    for (const auto& n : fields) f.push_back(ds.FindField(n));
    out.reserve(static_cast<std::size_t>(ds.RecordCount()));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        std::vector<std::string> row;
        for (TField* x : f) row.push_back(x ? x->AsString() : std::string());
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

void SetPrintHost(TPrintHost host) { HostSlot() = std::move(host); }
const TPrintHost& PrintHost() { return HostSlot(); }

TReportRun::TReportRun() : template_(std::make_unique<TReportModel>()), page_(std::make_unique<TReportModel>()) {
    pageFolder_ = MakePageFolder();
}

TReportRun::~TReportRun() {
    try {
        std::error_code ec;
        std::filesystem::remove_all(pageFolder_, ec);
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("Free Run Error") + e.what());
    }
}

void TReportRun::ClearPageFiles() { DeleteFolderFiles(pageFolder_); }

bool TReportRun::LoadTemplate(TMemoryStream& stream) {
    auto m = std::make_unique<TReportModel>();
    int version = 0;
    try {
        stream.SetPosition(0);
        if (stream.Size() >= 4) {
            const std::uint8_t* b = stream.Memory();
            version = b[0] | (b[1] << 8);
        }
        if (!m->LoadFromStream(stream)) return false;
    } catch (const std::exception& e) {
        ShowMsgBox(std::string("读取打印样式出错：") + e.what(), mbIconError);
        return false;
    }
    template_ = std::move(m);
    TReportModel& t = *template_;
    // Templates stored in the page layout kept no paper size: an A4 one
    // gets the A4 size.
    if (version == 0xAA62 && t.PaperName.find("A4") != std::string::npos) {
        t.PageWidthMM = t.Borientation ? 2970 : 2100;
        t.PageHeightMM = t.Borientation ? 2100 : 2970;
    }
    // A style file asking for more rows per page than the designer stores
    // prints as the designer would have stored it.
    DataLine = std::clamp(t.MaxDataLines, 1, TReportModel::kMostDataLines);
    FixRow = t.FixRow;
    UsePos = t.UsePos;
    StartPage = t.StartPage;
    QuickPrint = t.QuickPrint;
    Wrap = t.Wrap;
    FenDan = t.FenDan;
    FenField = t.FenField;
    FenMode = t.FenMode;
    FenBegin = t.FenBegin;
    FenEnd = t.FenEnd;
    OneRow = t.OneRowPerPage;
    OnePage = t.ContinuousPaper;
    fwidth_ = t.PageWidth();
    fheigth_ = t.Pageheight();
    SetReportWrapSwitch(Wrap);
    t.UpdateLayout();
    if (const auto& hooks = PrinterHooks(); hooks.ApplyPageSetting) {
        try {
            hooks.ApplyPageSetting(t, t.FendanAndOnePager || t.ContinuousPaper || t.PaperName == "自定义纸张");
        } catch (...) {
            // The printer keeps its setting; the pages still carry theirs.
        }
    }
    return true;
}

bool TReportRun::SetData(const TDataPacket* header, const TDataPacket* body) {
    DataInvalid = false;
    prefixSums_.clear();
    summaryBuilt_ = false;
    try {
        header_.ClearExpressionFields();
        // The user fields of an earlier run (a designer previews again and
        // again) go before the new packet comes: one that failed on the
        // data would otherwise fail again while the packet is attached.
        if (body_.ExpressionFieldCount() > 0) body_.ClearExpressionFields();
        LoadPacket(header_, header, "无表头数据");
        LoadPacket(body_, body, "无表体数据");
    } catch (const std::exception&) {
        DataInvalid = true;
        ShowInfoBox("非法数据，无法执行打印！");
        return true;
    }
    PrepareRuns();
    // User-defined fields are declared on the body in memory.
    TDataPacket data;
    try {
        if (template_->ExpressionCount() > 0) {
            data = body_.Data();
            body_.Close();
            for (const auto& e : template_->Expressions)
                body_.AddExpressionField(e.FieldName, e.Expression, static_cast<TFieldType>(e.FieldType));
            body_.SetIndexFieldNames("");
            body_.SetData(data);
        }
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("添加表达式错误!") + e.what());
        DataInvalid = true;
        // The body keeps its own columns without the failed fields, so that
        // the designer's field picker still offers them to mend the field.
        try {
            body_.ClearExpressionFields();
            if (!body_.Active() && !data.Columns.empty()) body_.SetData(data);
        } catch (const std::exception&) {
        }
        return true;
    }
    bool ok = true;
    try {
        if (!header_.Active()) header_.Open();
        if (!body_.Active()) body_.Open();
    } catch (const std::exception&) {
        ok = false;
    }
    StartRecMode = header_.Active() && header_.FindField("STARTREC") != nullptr;
    return ok;
}

void TReportRun::PrepareRuns() {
    prefixSums_.clear();
    if (FenDan == 1) PrepareSplit();
    if (template_->PrintOptions & 2) PrepareGroups();
}

void TReportRun::PrepareSplit() {
    Groups.clear();
    try {
        body_.DropCurrentIndex();
        const std::string field = Print::Internal::StripFieldPrefix(FenField);
        const bool hasField = body_.FindField(field) != nullptr;
        const auto texts = RecordTexts(body_, {field});
        TDataPacket data = body_.Data();
        std::vector<std::size_t> order(data.Rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Records come sorted by the split field (texts in GBK order, case
        // ignored; equal texts keep their order).
        if (hasField)
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return gbk::collate(texts[a][0], texts[b][0]) < 0; });
        std::vector<std::string> keys;
        std::vector<std::vector<std::size_t>> members;
        for (std::size_t r : order) {
            const std::string key = SplitKey(texts[r][0], FenMode, FenBegin, FenEnd);
            auto it = std::find(keys.begin(), keys.end(), key);
            if (it == keys.end()) {
                keys.push_back(key);
                members.push_back({r});
            } else {
                members[static_cast<std::size_t>(it - keys.begin())].push_back(r);
            }
        }
        TDataPacket sorted;
        sorted.Columns = data.Columns;
        sorted.Params = data.Params;
        sorted.Rows.reserve(data.Rows.size());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            for (std::size_t r : members[k]) sorted.Rows.push_back(std::move(data.Rows[r]));
            Groups.push_back({keys[k], static_cast<int>(members[k].size())});
        }
        body_.SetData(sorted);
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("组织分单条件时出错：") + e.what());
    }
}

void TReportRun::PrepareGroups() {
    Groups.clear();
    try {
        body_.DropCurrentIndex();
        std::string names = FenField;
        names.erase(std::remove(names.begin(), names.end(), '#'), names.end());
        std::vector<std::string> fields;
        SplitText(names, fields, ';');
        fields.erase(std::remove_if(fields.begin(), fields.end(), [](const std::string& s) { return s.empty(); }), fields.end());
        const auto texts = RecordTexts(body_, fields);
        TDataPacket data = body_.Data();
        std::vector<std::size_t> order(data.Rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const int c = gbk::collate(texts[a][f], texts[b][f]);
                if (c != 0) return c < 0;
            }
            return false;
        });
        TDataPacket sorted;
        sorted.Columns = data.Columns;
        sorted.Params = data.Params;
        const std::vector<std::string>* prev = nullptr;
        for (std::size_t r : order) {
            const auto& t = texts[r];
            bool same = prev != nullptr && !Groups.empty();
            for (std::size_t f = 0; same && f < fields.size(); ++f) same = SameText(t[f], (*prev)[f]);
            if (same) {
                ++Groups.back().Count;
            } else {
                std::string name;
                for (const auto& s : t) name += s;
                Groups.push_back({name, 1});
            }
            prev = &t;
            sorted.Rows.push_back(std::move(data.Rows[r]));
        }
        body_.SetData(sorted);
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("组织分组条件时出错：") + e.what());
    }
}

bool TReportRun::BuildSplitSummary() {
    if (body_.ExpressionFieldCount() > 0) {
        ShowInfoBox("分单汇总打印不支持计算字段，自定义字段将不起作用，请将自定义字段删除！！");
        body_.ClearExpressionFields();
    }
    try {
        if (Groups.empty()) PrepareSplit();
        const TDataPacket data = body_.Data();
        std::vector<std::string> names;
        for (const auto& c : data.Columns) names.push_back(c.Name);
        const auto texts = RecordTexts(body_, names);
        TDataPacket out;
        out.Columns = data.Columns;
        std::size_t start = 0;
        for (const auto& g : Groups) {
            const std::size_t n = static_cast<std::size_t>(std::max(g.Count, 0));
            if (start + n > texts.size()) break;
            std::vector<Variant> row;
            for (std::size_t c = 0; c < names.size(); ++c) {
                bool numeric = n > 0;
                double sum = 0;
                int decimals = 0;
                for (std::size_t r = start; numeric && r < start + n; ++r) {
                    numeric = IsNumberText(texts[r][c], false);
                    if (!numeric) break;
                    const double v = AmountTextToFloat(texts[r][c]);
                    sum += v;
                    decimals = std::max(decimals, Print::Internal::DecimalPlaces(v));
                }
                sum = Print::Internal::DecimalSum(sum, decimals);
                if (!numeric) {
                    row.push_back(n > 0 ? data.Rows[start][c] : Variant::null());
                    continue;
                }
                switch (data.Columns[c].DataType) {
                case TFieldType::ftSmallint:
                case TFieldType::ftInteger:
                case TFieldType::ftWord:
                case TFieldType::ftAutoInc:
                case TFieldType::ftLargeint: row.push_back(Variant(static_cast<std::int64_t>(std::llround(sum)))); break;
                case TFieldType::ftFloat:
                case TFieldType::ftCurrency:
                case TFieldType::ftBCD: row.push_back(Variant(sum)); break;
                default: row.push_back(Variant(FloatToStr(sum))); break;
                }
            }
            out.Rows.push_back(std::move(row));
            start += n;
        }
        body_.SetIndexFieldNames("");
        body_.SetData(out);
        summaryBuilt_ = true;
        return true;
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("形成分单汇总打印数据出错：") + e.what());
        return false;
    }
}

void TReportRun::ReadStartRange(int& startRec, int& endRec) {
    TField* s = header_.FindField("STARTREC");
    TField* e = header_.FindField("ENDREC");
    startRec = s && !header_.Eof() ? StrToIntDef(Trim(s->AsString()), 0) : 0;
    endRec = e && !header_.Eof() ? StrToIntDef(Trim(e->AsString()), 0) : 0;
}

void TReportRun::CountPages() {
    CurrentPage = 1;
    PageCount = 1;
    DataLine = std::max(DataLine, 1);
    if (DataInvalid) return;
    if (StartRecMode && !SplitActive() && !OnePage) {
        Groups.clear();
        try {
            for (header_.First(); !header_.Eof(); header_.Next()) {
                int s = 0, e = 0;
                ReadStartRange(s, e);
                Groups.push_back({"凭证打印", e - s + 1});
            }
        } catch (const std::exception& ex) {
            ShowInfoBox(std::string("获取凭证打印数据列表信息时出错:") + ex.what());
        }
        header_.First();
    }
    const int n = body_.RecordCount();
    if (n == 0) return;
    const bool group = (template_->PrintOptions & 2) != 0;
    // The stored rows per page never take a page past its printable area:
    // a style moved to a smaller paper (or turned, or given wider margins)
    // prints its rows on more pages instead of below the page's edge.
    if (!OnePage && !template_->FendanAndOnePager && !(group && (template_->PrintOptions & 4))) {
        const int fit = RowsThatFit(*template_);
        if (fit == 0) {
            ShowInfoBox(NoRowFitsMessage);
            DataInvalid = true;
            return;
        }
        if (fit > 0) DataLine = std::min(DataLine, fit);
    }
    if (!FixRow) DataLine = std::min(DataLine, n);
    auto pagesOf = [&](int records) { return records <= DataLine ? 1 : (records + DataLine - 1) / DataLine; };
    if (SplitActive()) {
        PageCount = 0;
        for (const auto& g : Groups) PageCount += pagesOf(g.Count);
        PageCount *= std::max(header_.RecordCount(), 1);
    } else if (OnePage || group) {
        PageCount = 1;
        return;
    } else if (StartRecMode) {
        PageCount = 0;
        for (const auto& g : Groups) PageCount += pagesOf(g.Count);
    } else {
        PageCount = ((n + DataLine - 1) / DataLine) * header_.RecordCount();
    }
    const int tables = template_->TablesPerPage;
    if (tables >= 1) PageCount = (PageCount + tables - 1) / tables;
    PageCount = std::max(PageCount, 1);
}

void TReportRun::BuildPages() {
    ClearPageFiles();
    pagesWritten_ = 0;
    if (DataInvalid) return;
    if (template_->PrintOptions & 1) {
        if (!summaryBuilt_ && !BuildSplitSummary()) return;
        FenDan = 0;
    }
    CountPages();
    if (DataInvalid) return;
    forcedPageCount_ = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (forcedPageCount_ > 0) {
            ClearPageFiles();
            pagesWritten_ = 0;
            PageCount = forcedPageCount_;
        }
        firstPass_ = pass == 0;
        pagesSkipped_ = false;
        try {
            RunPageLoop();
        } catch (const PageNotWritten&) {
            // The message is shown; a report with a page missing is neither
            // previewed nor printed.
            page_->ClearLines();
            ClearPageFiles();
            pagesWritten_ = 0;
            return;
        }
        // Pages written are the pages previewed and printed. Where they are
        // more or fewer than counted (rows that broke pages by height,
        // tables that a page could not stack), the pages are built again
        // with the count written, so that each shows the right page count
        // and the grand totals close the last one.
        // A first build that broke pages by height stopped writing them at
        // the first such page (they are all written again): the second one
        // writes them even where the count came out the same.
        if (pagesWritten_ == 0 || (pagesWritten_ == PageCount && !pagesSkipped_)) break;
        forcedPageCount_ = pagesWritten_;
    }
}

void TReportRun::RunPageLoop() {
    prefixSums_.clear();
    page_ = std::make_unique<TReportModel>();
    static_cast<TReportSettings&>(*page_) = static_cast<const TReportSettings&>(*template_);
    page_->FixRow = FixRow;
    page_->StartPage = StartPage;
    page_->Wrap = Wrap;
    page_->UsePos = UsePos;
    page_->OneRowPerPage = OneRow;
    page_->ContinuousPaper = OnePage;
    TableOnPage = 1;
    CurrentPage = 1;
    RowSequence = 1;
    RowsOnPage = 0;
    documentTables_ = 0;
    tableOpen_ = false;
    rowCountVar_ = 0;
    heightBreaks_ = false;
    pageFirstRecord_ = 0;
    pageRows_ = 0;
    cellMap_.clear();
    if (SplitActive()) SplitLoop();
    else if (OnePage) ContinuousLoop();
    else if (StartRecMode) StartRecordLoop();
    else if (template_->PrintOptions & 2) GroupLoop();
    else NormalLoop();
    page_->ClearLines();
}

bool TReportRun::PrintAllPages() {
    if (const auto& host = PrintHost(); host.PrintPages) host.PrintPages(ReportFile, pageFolder_, PageCount, QuickPrint);
    else ShowInfoBox("打印功能尚未安装。");
    return true;
}

void TReportRun::SetUserFieldCount(int n) { template_->SetExpressionCount(n); }

bool TReportRun::SetUserField(int index, const TExpressInfo& field) {
    if (index < 0 || index >= template_->ExpressionCount()) {
        ShowInfoBox("SetExpressions 超出范围！");
        return false;
    }
    template_->Expressions[static_cast<std::size_t>(index)] = field;
    return true;
}

std::vector<std::string> TReportRun::FieldsOf(bool fromBody) const {
    const TRptClientDataSet& ds = fromBody ? body_ : header_;
    return ds.Active() ? ds.FieldNames() : std::vector<std::string>{};
}

// ---- bands ------------------------------------------------------------------

TReportBands TemplateBands(const TReportModel& m) {
    TReportBands b;
    const int count = m.LineCount();
    int first = -1, last = -1, extra = 0;
    for (int i = 0; i < count; ++i) {
        const TReportLine* line = m.Line(i);
        int slaves = -1;
        for (const auto& c : line->CellList)
            if (!c->CellText().empty() && c->CellText()[0] == '#')
                slaves = std::max(slaves, static_cast<int>(c->SlaveCells.size()));
        if (slaves >= 0) {
            if (first < 0) first = i;
            last = i;
            extra = slaves;
        }
    }
    if (first < 0) {
        b.Header = count;
        return b;
    }
    b.Header = first;
    b.Data = std::min(last - first + 1 + extra, count - first);
    b.Footer = count - b.Header - b.Data;
    return b;
}

int RowsThatFit(const TReportModel& m) {
    const TReportBands b = TemplateBands(m);
    if (b.Data <= 0) return -1;
    auto height = [&](int from, int n) {
        long long h = 0;
        for (int i = from; i < from + n; ++i) h += std::max(m.Line(i)->GetLineHeight(), 0);
        return h;
    };
    const long long row = std::max<long long>(height(b.Header, b.Data), 1);
    const long long frame = height(0, b.Header) + height(b.Header + b.Data, b.Footer);
    const long long tables = std::max(m.TablesPerPage, 1);
    // Every stacked table carries its own header and footer band.
    // The paper the style names bounds the page as well as the size the
    // printer reports for it.
    long long page = m.Pageheight();
    if (m.PageHeightMM > 0) page = std::min<long long>(page, TenthMMToPixels(m.PageHeightMM));
    const long long room = page - m.TopMarginPx - m.BottomMarginPx - tables * frame;
    if (room < row * tables) return 0;
    return static_cast<int>(std::min<long long>(room / tables / row, 1000000));
}

void TReportRun::ComputeBands() {
    const TReportBands b = TemplateBands(*template_);
    HeaderLineCount = b.Header;
    DataLineCount = b.Data;
    FooterLineCount = b.Footer;
}

void TReportRun::AddOutputLine(TReportLine& templateLine, bool fill) {
    int fillerHeight = 0;
    for (int i = HeaderLineCount; i < HeaderLineCount + DataLineCount && i < page_->LineCount(); ++i)
        fillerHeight += page_->Line(i)->GetLineHeight();
    TReportLine* line = page_->AddLine();
    line->CalcHeight = templateLine.CalcHeight;
    line->LineKind = fill ? 1 : 2;
    line->LineIndex = page_->LineCount() - 1;
    bool merged = false;
    for (const auto& tcPtr : templateLine.CellList) {
        const TReportCell* tc = tcPtr.get();
        TReportCell* oc = line->AddCell();
        oc->Assign(*tc);
        // A filler row is a row of its own: it joins no merged cell of the
        // rows above it.
        if (!tc->IsSlave() || !fill) {
            const std::string& text = tc->CellText();
            std::string out;
            if (!text.empty() && fill) {
                out = Print::Internal::IsReferenceText(text) ? FillCell(*tc) : text;
                if (!oc->MoneyFlag.empty()) out = oc->MoneyFlag + out;
            }
            oc->SetCellText(std::move(out));
        } else {
            merged = true;
            auto it = cellMap_.find(tc->OwnerCell);
            if (it != cellMap_.end()) it->second->AddSlave(oc);
            else cellMap_[tc->OwnerCell] = oc;
        }
        if (fill && tc->IsOwner()) cellMap_[tc] = oc;
    }
    if (merged) {
        page_->UpdateLayout();
    } else {
        for (int i = 0; i < line->CellCount(); ++i) {
            line->Cell(i)->CellIndex = i;
            line->Cell(i)->CalcHeight();
        }
        line->CalcLineHeight();
        const int n = page_->LineCount();
        const int top = n >= 2 ? page_->Line(n - 2)->LineTop() + page_->Line(n - 2)->GetLineHeight() : page_->TopMarginPx;
        line->SetLineTop(top);
        line->GetLineRect();
    }
    if (!fill) {
        line->SetLineHeight(fillerHeight);
        line->CalcLineHeight();
        line->GetLineRect();
    }
}

void TReportRun::AddHeaderBand() {
    tableOpen_ = true;
    try {
        for (int i = 0; i < HeaderLineCount; ++i) AddOutputLine(*template_->Line(i), true);
    } catch (const std::exception&) {
        ShowInfoBox("添加报表头时产生错误!");
    }
}

void TReportRun::AddDataBand() {
    tableOpen_ = true;
    cellMap_.clear();
    for (int i = HeaderLineCount; i < HeaderLineCount + DataLineCount; ++i) AddOutputLine(*template_->Line(i), true);
}

void TReportRun::AddFooterBand() {
    try {
        for (int i = HeaderLineCount + DataLineCount; i < template_->LineCount(); ++i) AddOutputLine(*template_->Line(i), true);
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("添加报表尾部数据时产生错误:") + e.what());
    }
}

void TReportRun::AddFillers(int n) {
    if (DataLineCount <= 0) return;
    TReportLine& last = *template_->Line(HeaderLineCount + DataLineCount - 1);
    for (int k = 0; k < n; ++k) AddOutputLine(last, false);
}

void TReportRun::WritePage() {
    if (firstPass_ && heightBreaks_) {
        // Once a row has broken a page by height the pages are built a
        // second time with the count this build finds: from here on they
        // are only counted, not written twice.
        page_->ClearLines();
        pagesSkipped_ = true;
    } else if (!SaveTempPage(*page_, CurrentPage, pageFolder_)) {
        throw PageNotWritten{};
    }
    ++CurrentPage;
    ++pagesWritten_;
}

void TReportRun::MakeContinuousPage(int contentHeight, int contentWidth) {
    page_->SetPageSize(contentWidth, contentHeight);
    page_->PageHeightMM = PixelsToTenthMM(contentHeight);
    page_->PageWidthMM = PixelsToTenthMM(contentWidth);
    page_->PaperName = "自定义纸张";
    WritePage();
}

int TReportRun::VoucherTables() const {
    const int size = std::max(CurrentGroup.Count, 0);
    const int rows = FixRow ? DataLine : std::max(1, std::min(DataLine, size));
    return size <= rows ? 1 : (size + rows - 1) / rows;
}

bool TReportRun::LastTableOfVoucher() const { return documentTables_ >= VoucherTables() - 1; }

void TReportRun::EndTable(bool more, bool sameDocument) {
    AddFooterBand();
    tableOpen_ = false;
    ++documentTables_;
    // The next table's totals start after this table's rows.
    pageFirstRecord_ += pageRows_;
    pageRows_ = 0;
    const int tables = std::max(template_->TablesPerPage, 1);
    if (OnePage || template_->FendanAndOnePager) {
        const int n = page_->LineCount();
        const int bottom = n > 0 ? page_->Line(n - 1)->LineTop() + page_->Line(n - 1)->GetLineHeight() : page_->TopMarginPx;
        fheigth_ = bottom + page_->BottomMarginPx;
        MakeContinuousPage(fheigth_, page_->PageWidth());
    } else if (TableOnPage >= tables || !more) {
        page_->SetPageSize(fwidth_, fheigth_);
        WritePage();
        TableOnPage = 1;
        if (more && sameDocument && template_->NewPageHeader) AddHeaderBand();
    } else {
        if (more && sameDocument && template_->NewPageHeader) AddHeaderBand();
        ++TableOnPage;
    }
}

void TReportRun::FlushPage() {
    // Tables stacked on a page that no last table closed.
    if (page_->LineCount() == 0) return;
    page_->SetPageSize(fwidth_, fheigth_);
    WritePage();
    TableOnPage = 1;
}

void TReportRun::CheckPageHeight() {
    if (template_->PrintOptions & 4) return;
    const int n = page_->LineCount();
    if (n == 0) return;
    const TReportLine* last = page_->Line(n - 1);
    if (last->LineTop() + last->GetLineHeight() + page_->BottomMarginPx > fheigth_) {
        page_->SetPageSize(fwidth_, fheigth_);
        WritePage();
        pageFirstRecord_ += pageRows_;
        pageRows_ = 0;
        // The cells of the page written went with it: a merged cell that
        // goes on below starts again on the next page.
        cellMap_.clear();
    }
}

// ---- page loops ------------------------------------------------------------

bool TReportRun::RowOverflows() const {
    const int n = page_->LineCount();
    if (n == 0) return false;
    const TReportLine* last = page_->Line(n - 1);
    long long page = fheigth_;
    if (template_->PageHeightMM > 0) page = std::min<long long>(page, TenthMMToPixels(template_->PageHeightMM));
    return last->LineTop() + last->GetLineHeight() + footerHeight_ + page_->BottomMarginPx > page;
}

void TReportRun::NormalLoop() {
    header_.First();
    body_.First();
    CurrentGroup = {"", body_.RecordCount()};
    currentGroupIndex_ = -1;
    ComputeBands();
    footerHeight_ = FooterBandHeight();
    const int records = body_.RecordCount();
    auto moreDocuments = [this] { return header_.RecNo() < header_.RecordCount(); };
    while (!header_.Eof()) {
        body_.First();
        // Each header record prints the body again as a document of its own.
        pageFirstRecord_ = 0;
        pageRows_ = 0;
        AddHeaderBand();
        while (!body_.Eof()) {
            const int sequence = RowSequence, rowCount = rowCountVar_;
            const int linesBefore = page_->LineCount();
            AddDataBand();
            // A row that would end below the printable area starts a new
            // page, whatever the rows per page say.
            if (RowsOnPage > 0 && DataLineCount > 0 && TableOnPage >= std::max(template_->TablesPerPage, 1) &&
                RowOverflows()) {
                while (page_->LineCount() > linesBefore) page_->Lines.pop_back();
                RowSequence = sequence;
                rowCountVar_ = rowCount;
                heightBreaks_ = true;
                RowsOnPage = 0;
                EndTable(true);
                AddDataBand();
            }
            ++RowsOnPage;
            ++pageRows_;
            if (RowsOnPage >= DataLine) {
                RowsOnPage = 0;
                const bool lastRow = body_.RecNo() == records;
                EndTable(!lastRow || moreDocuments(), !lastRow);
            }
            body_.Next();
        }
        // A document ending within a table closes it there, with its own
        // footer: the next header record's document starts a table of its
        // own (below it when the page stacks tables), as the page count has
        // it.
        if (RowsOnPage > 0 && moreDocuments()) {
            AddPageFillers();
            RowsOnPage = 0;
            EndTable(true, false);
        }
        header_.Next();
    }
    if (page_->LineCount() > 0) {
        AddPageFillers();
        EndTable(false);
    }
    --CurrentPage;
}

int TReportRun::FooterBandHeight() const {
    int h = 0;
    for (int i = HeaderLineCount + DataLineCount; i < template_->LineCount(); ++i) h += template_->Line(i)->GetLineHeight();
    return h;
}

void TReportRun::AddPageFillers() {
    // Filler rows, as many as the page still holds.
    for (int k = RowsOnPage; FixRow && k < DataLine; ++k) {
        const int linesBefore = page_->LineCount();
        AddFillers(1);
        if (RowOverflows()) {
            while (page_->LineCount() > linesBefore) page_->Lines.pop_back();
            break;
        }
    }
}

void TReportRun::ContinuousLoop() {
    CurrentGroup = {"", body_.RecordCount()};
    currentGroupIndex_ = -1;
    ComputeBands();
    body_.First();
    AddHeaderBand();
    DataLine = std::max(body_.RecordCount(), 1);
    for (; !body_.Eof(); body_.Next()) AddDataBand();
    if (page_->LineCount() > 0) EndTable(false);
    --CurrentPage;
}

void TReportRun::SplitLoop() {
    CurrentGroup = {};
    ComputeBands();
    const int remembered = DataLine;
    const int headers = header_.RecordCount();
    int headerNo = 0;
    for (header_.First(); !header_.Eof(); header_.Next(), ++headerNo) {
        body_.First();
        for (std::size_t gi = 0; gi < Groups.size(); ++gi) {
            const TFenDanType g = Groups[gi];
            // Each document is a table of its own: the next one starts a
            // page of its own, or goes below it when the page stacks tables.
            const bool moreDocuments = gi + 1 < Groups.size() || headerNo + 1 < headers;
            documentTables_ = 0;
            CurrentGroup = g;
            currentGroupIndex_ = static_cast<int>(gi);
            AddHeaderBand();
            if (!FixRow) DataLine = std::max(1, std::min(remembered, g.Count));
            int count = 0;
            for (int r = 0; r < g.Count && !body_.Eof(); ++r) {
                AddDataBand();
                ++count;
                if (count >= DataLine && r != g.Count - 1) {
                    count = 0;
                    EndTable(true);
                    if (template_->FendanAndOnePager && template_->NewPageHeader) AddHeaderBand();
                }
                body_.Next();
            }
            if (tableOpen_) {
                if (FixRow) AddFillers(DataLine - count);
                EndTable(moreDocuments, false);
            }
        }
    }
    FlushPage();
    DataLine = remembered;
    --CurrentPage;
}

void TReportRun::StartRecordLoop() {
    CurrentGroup = {};
    ComputeBands();
    body_.First();
    header_.First();
    for (std::size_t gi = 0; gi < Groups.size() && !header_.Eof(); ++gi, header_.Next()) {
        // Each voucher is a table of its own: the next one starts a page of
        // its own, or goes below it when the page stacks tables.
        const bool moreVouchers = gi + 1 < Groups.size();
        documentTables_ = 0;
        CurrentGroup = Groups[gi];
        currentGroupIndex_ = static_cast<int>(gi);
        AddHeaderBand();
        const int size = std::max(CurrentGroup.Count, 0);
        const int rows = FixRow ? DataLine : std::max(1, std::min(DataLine, size));
        // Each range starts at its own first record, so that the rows
        // printed are the rows its totals add up.
        int startRec = 0, endRec = 0;
        ReadStartRange(startRec, endRec);
        if (startRec >= 1 && startRec <= body_.RecordCount()) {
            body_.GoToRecord(startRec);
        } else if (startRec > body_.RecordCount()) {
            body_.Last();
            body_.Next();
        }
        int count = 0;
        for (int r = 0; r < size && !body_.Eof(); ++r) {
            AddDataBand();
            ++count;
            if (count >= rows && r != size - 1) {
                count = 0;
                EndTable(true);
            }
            body_.Next();
        }
        if (tableOpen_) {
            if (FixRow) AddFillers(rows - count);
            EndTable(moreVouchers, false);
        }
    }
    FlushPage();
    --CurrentPage;
}

void TReportRun::GroupLoop() {
    CurrentGroup = {};
    ComputeBands();
    body_.First();
    AddHeaderBand();
    TReportLine* totalLine = nullptr;
    for (int i = 0; i < template_->LineCount() && !totalLine; ++i)
        for (const auto& c : template_->Line(i)->CellList)
            if (!c->CellText().empty() && c->CellText()[0] == '|') {
                totalLine = template_->Line(i);
                break;
            }
    for (std::size_t gi = 0; gi < Groups.size(); ++gi) {
        TableOnPage = 1;
        CurrentGroup = Groups[gi];
        currentGroupIndex_ = static_cast<int>(gi);
        for (int r = 0; r < CurrentGroup.Count && !body_.Eof(); ++r) {
            AddDataBand();
            ++pageRows_;
            CheckPageHeight();
            body_.Next();
        }
        if (gi + 1 < Groups.size() && totalLine) {
            cellMap_.clear();
            AddOutputLine(*totalLine, true);
            CheckPageHeight();
        }
    }
    // The footer closes the report even when the last rows just filled a
    // page (it would otherwise be lost).
    {
        // Filler rows up to the rows of a page, as many as the page still
        // holds above the footer; a continuous page holds them all.
        if (FixRow && page_->LineCount() > 0) {
            if (template_->PrintOptions & 4) {
                AddFillers(DataLine);
            } else {
                footerHeight_ = FooterBandHeight();
                RowsOnPage = 0;
                AddPageFillers();
            }
        }
        try {
            for (int i = HeaderLineCount + DataLineCount; i < template_->LineCount(); ++i) {
                AddOutputLine(*template_->Line(i), true);
                CheckPageHeight();
            }
        } catch (const std::exception& e) {
            ShowInfoBox(std::string("添加报表尾部数据时产生错误:") + e.what());
        }
    }
    if (template_->PrintOptions & 4) {
        const int n = page_->LineCount();
        if (n > 0) {
            int width = 0;
            for (const auto& l : page_->Lines) width = std::max(width, l->LineRect.Width());
            const TReportLine* last = page_->Line(n - 1);
            MakeContinuousPage(last->LineTop() + last->GetLineHeight() + page_->BottomMarginPx,
                               width + page_->LeftMarginPx + page_->RightMarginPx);
        }
    } else if (page_->LineCount() > 0) {
        page_->SetPageSize(fwidth_, fheigth_);
        WritePage();
    }
    // The pages are counted as they are written. A count that differs from
    // the one the pages were filled with has the run built again with it
    // (BuildPages), so that the grand totals close the last page and the
    // page numbers count the pages printed.
    CurrentPage = std::max(pagesWritten_, 1);
    heightBreaks_ = true;
    if (forcedPageCount_ > 0) PageCount = CurrentPage;
}
