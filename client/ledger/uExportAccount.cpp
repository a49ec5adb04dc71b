/*
 * Runs the two voucher wizards of one dialog: export turns the voucher lines of a date range into
 * a comma-separated GBK text file, and import reads such a file back and stores its vouchers. Both
 * work on one grid whose columns user1 to user40 are the file's fields in order, with hidden
 * columns for resolved ids and import state. An import goes from the file page through
 * ReadImportFile to CheckRows, which resolves names to ids and enables the start button;
 * ImportVouchers then creates voucher headers before their lines. Where the grid shows a value
 * differently from its source, fileFigures_ keeps the source text and figureText returns it until
 * the cell is edited.
 */
#include "uExportAccount.h"

#include "KarstOther.h"
#include "KarstVibGridsM.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"
#include "uOpeners.h"
#include "uSelectBaseDlg.h"
#include "uSysComn.h"
#include "uVoucherTexts.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/StrUtils.h"
#include "platform/data/Params.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace karst::ledger {
namespace {

void swapInfo(const std::string& text) { ShowMsgDlg(text, "", mkInformation, {mbOK}); }

std::string swapField(int n) { return "user" + std::to_string(n); }

// A field of the file: a comma would split it, a line break cut the line.
std::string swapFileText(std::string v)
{
    // The pair is replaced before its single characters, so a Windows line break becomes one space
    // and not two: "a\r\nb" gives "a b". The comma turns into the full-width one, because the
    // format has no quoting and ReadImportFile splits at each plain comma.
    v = StringReplace(v, "\r\n", " ", true, false);
    v = StringReplace(v, "\r", " ", true, false);
    v = StringReplace(v, "\n", " ", true, false);
    return StringReplace(v, ",", "，", true, false);
}

// A voucher number or a count of the file: a whole number from `from`
// below 1e9.
bool swapIsWhole(const std::string& v, long long from, long long& out)
{
    // Nine digits at most keep the value below 1e9 and std::stoll clear of overflow. A sign or a
    // decimal point fails the digit test, so "-1" and "1.0" are refused, while "0012" passes as
    // 12. With `from` 1 a "0" is refused although `out` has been written by then, so callers must
    // go by the result.
    const std::string t = Trim(v);
    if (t.empty() || t.size() > 9)
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    out = std::stoll(t);
    return out >= from;
}

// Text that is no number or is out of range counts as 0 here, without a message. CheckRows is
// where such figures are reported, so the import relies on that check having run first.
double swapNumber(const std::string& v)
{
    double d = 0;
    return ReadImportNumber(v, d) == TImportNumber::Ok ? d : 0;
}

// An amount of a voucher line as the books keep it: to the cent.
double swapCents(const std::string& v) { return RoundTo(swapNumber(v), 2); }

// The figures of a line with their captions, and the texts with the most
// GBK bytes the server keeps of them. The maker, department, handler and
// partner only find their records, whose names may be of any length.
struct SwapField {
    // `n` is the field's place in the file counted from 1, the same number as in the column name
    // user<n>. `limit` is in GBK bytes and is read for the text fields; the figures leave it at 0.
    int n;
    const char* caption;
    std::size_t limit = 0;
};
const SwapField kSwapFigures[] = {{7, "借方金额"},     {8, "贷方金额"}, {9, "借方外币金额"},
                                  {10, "贷方外币金额"}, {11, "借方数量"}, {12, "贷方数量"}};
// A Chinese character takes two bytes in GBK, so 50 bytes hold 25 of them and 255 bytes hold 127
// with one byte left over.
const SwapField kSwapTexts[] = {{2, "凭证类别", 50}, {5, "摘要", 255}, {6, "科目编码", 255}};

// The row is the grid's, not the file's: the heading and blank lines are not counted, so the
// second line of a file is row 1 here. Row 3 with field 7 reads 第3行的“借方金额”（user7）.
std::string swapFieldName(int row, const std::string& caption, int n)
{
    return "第" + std::to_string(row) + "行的“" + caption + "”（user" + std::to_string(n) + "）";
}

// The caption of field user<n> of the file.
std::string swapCaption(int n)
{
    // The table is indexed by n - 1, so n must be at least 1. Past its 24 entries the captions are
    // numbered from 1 again: field 25 is 自定义项目1 and field 40 is 自定义项目16.
    static const char* const captions[] = {"制单日期", "凭证类别", "凭证号", "附件张数", "摘要", "科目编码", "借方金额",
                                           "贷方金额", "借方外币金额", "贷方外币金额", "借方数量", "贷方数量", "制单人姓名",
                                           "14", "15", "16", "部门", "经办人", "供应商", "客户", "项目", "结算方式",
                                           "结算日期", "结算票号"};
    return n <= 24 ? captions[n - 1] : "自定义项目" + std::to_string(n - 24);
}

// The server's text for a refusal of an imported voucher.
std::string swapRefusalText(int code)
{
    // These codes are answered here; other codes get their text from SaveCountMessage.
    // ImportVouchers also passes -1 when the header call reports success but returns no voucher
    // id.
    switch (code) {
    case -1: return "凭证不存在或已被删除!";
    case -1030: return "凭证没有分录,保存失败!";
    case -1031: return "凭证分录必须且只能有借方或贷方金额,保存失败!";
    case -1032: return "借贷方不等，不能保存。";
    default: return SaveCountMessage(code);
    }
}

// Makes an SQL text literal by doubling each single quote, so a'b becomes 'a''b'. The queries
// built by joining strings need it for typed dates and for voucher types read from a file.
std::string swapQuoted(const std::string& v) { return "'" + StringReplace(v, "'", "''", true, false) + "'"; }

// What the first line of a voucher file holds.
constexpr std::string_view kSwapHeading = "云杉";

// The fields whose codes and names the check resolves.
constexpr int kSwapResolved[] = {6, 13, 17, 18, 19, 20};

// The colour is also state: the Enter handler of the grid compares a cell's colour with this value
// to decide whether to open a picker. A cell marked in another colour would no longer react to
// Enter.
const TColor kSwapUnknownColor = TColor(0xFFDDB3); // RGB(179, 221, 255)

} // namespace

// Builds the controls of both wizards whatever the kind; showPage decides which of them are seen.
// The date edits and the file name edit share one place, as do the grid and the error list, so
// each pair relies on one side being hidden. A kind other than 'I' is taken as an export.
TfrmExportAccount::TfrmExportAccount(TComponent* AOwner, char kind) : TfrmDialogParent(AOwner), WizardKind(kind == 'I' ? 'I' : 'E')
{
    Name = "frmExportAccount";
    SetDialogTitle(WizardKind == 'E' ? "凭证导出向导" : "凭证导入向导");
    SetBounds(0, 0, 760, 520);
    auto* l1 = lblFirst = new TLabel(this);
    l1->Name = "lblFirst";
    l1->Parent = MainPanle;
    l1->SetBounds(12, 12, 80, 20);
    btnDateBegin = new TEdit(this);
    btnDateBegin->Name = "btnDateBegin";
    btnDateBegin->Parent = MainPanle;
    btnDateBegin->SetBounds(100, 8, 110, 22);
    btnDateEnd = new TEdit(this);
    btnDateEnd->Name = "btnDateEnd";
    btnDateEnd->Parent = MainPanle;
    btnDateEnd->SetBounds(230, 8, 110, 22);
    edtFileName = new TEdit(this);
    edtFileName->Name = "edtFileName";
    edtFileName->Parent = MainPanle;
    edtFileName->SetBounds(100, 8, 400, 22);
    l1->Caption = WizardKind == 'E' ? "日期范围" : "文件名";
    lblCount = new TLabel(this);
    lblCount->Name = "lblCount";
    lblCount->Parent = MainPanle;
    lblCount->SetBounds(12, 40, 200, 20);
    chkSingle = new TCheckBox(this);
    chkSingle->Name = "chkSingle";
    chkSingle->Parent = MainPanle;
    chkSingle->Caption = "单个修改";
    chkSingle->SetBounds(230, 38, 100, 20);
    rbList = new TRadioButton(this);
    rbList->Parent = MainPanle;
    rbList->Caption = "显示导入列表";
    rbList->SetBounds(340, 38, 120, 20);
    rbErrors = new TRadioButton(this);
    rbErrors->Parent = MainPanle;
    rbErrors->Caption = "显示导入出错信息";
    rbErrors->SetBounds(470, 38, 140, 20);
    GrdMain = new TVibGridsM(this);
    GrdMain->Name = "GrdMain";
    GrdMain->Parent = MainPanle;
    GrdMain->SetBounds(8, 64, 740, 360);
    lstErrors = new TListBox(this);
    lstErrors->Name = "lstErrors";
    lstErrors->Parent = MainPanle;
    lstErrors->SetBounds(8, 64, 740, 360);
    lstErrors->Visible = false;
    rbList->OnClick = [this](TObject*) {
        GrdMain->Visible = true;
        lstErrors->Visible = false;
    };
    rbErrors->OnClick = [this](TObject*) {
        GrdMain->Visible = false;
        lstErrors->Visible = true;
    };
    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new TButton(this);
        b->Name = name;
        b->Parent = BottomPanle;
        b->Caption = caption;
        b->SetBounds(left, 8, 80, 26);
        return b;
    };
    btnCheck = button("btnCheck", "数据检查", 220);
    btnUp = button("btnUp", "上一步", 310);
    btnNext = button("btnNext", "下一步", 400);
    btnStart = button("btnStart", "开始", 490);
    btnCancel = button("btnCancel", "取消", 580);
    btnCancel->Cancel = true;
    btnUp->OnClick = [this](TObject*) { UpClick(); };
    btnNext->OnClick = [this](TObject*) { NextClick(); };
    btnStart->OnClick = [this](TObject*) { StartClick(); };
    btnCheck->OnClick = [this](TObject*) { CheckRows(); };
    btnCancel->OnClick = [this](TObject*) { ModalResult = mrCancel; };
    // The picker a cell of the import is repaired with (its kind), -1 for
    // a cell that has none.
    auto repairKind = [this](int col, int row) {
        if (WizardKind != 'I' || col < 0 || row < 1 || col >= GrdMain->Columns->Count())
            return -1;
        const std::string field = GrdMain->Columns->Strings(col);
        // Pairs a field number with the picker kind handed to SelectBase. The maker and the
        // handler (13 and 18) share kind 6, the supplier and the customer (19 and 20) share kind
        // 2. The fields match those in kSwapResolved, so each cell that the server check can
        // colour also has a picker.
        const struct {
            int n, kind;
        } pickers[] = {{6, 0}, {13, 6}, {17, 7}, {18, 6}, {19, 2}, {20, 2}};
        for (const auto& p : pickers)
            if (SameText(field, swapField(p.n)))
                return p.kind;
        return -1;
    };
    GrdMain->OnDblClick = [this, repairKind](TObject*) {
        const int col = GrdMain->Col, row = GrdMain->Row;
        const int kind = repairKind(col, row);
        if (kind < 0)
            return;
        const std::string field = GrdMain->Columns->Strings(col);
        // Dropping the four letters of "user" leaves the field number, so "user17" gives 17. The
        // cell then gets the chosen code for an account (field 6) and the full name for the other
        // records, along with the id.
        const int n = static_cast<int>(StrToIntLoose(field.substr(4)));
        TCArray chosen;
        if (SelectBase(kind, ' ', "", "", "", "", stAll, {}, chosen, ' ') && !chosen.empty())
            ApplyPicked(n, row, n == 6 ? chosen[0].PersonCode : chosen[0].FullName, chosen[0].ID);
    };
    // Enter on a cell the check coloured (an account, maker, department,
    // handler, supplier or customer it did not find) opens its picker, as a
    // double click does: those cells take no typing, and the keyboard alone
    // could not name the record the cell lacks. Elsewhere Enter walks on.
    GrdMain->OnKeyPress = [this, repairKind](TObject*, char32_t& key) {
        const int col = GrdMain->Col, row = GrdMain->Row;
        if (key != U'\r' || repairKind(col, row) < 0 || GrdMain->GetColorCell(col, row) != kSwapUnknownColor)
            return;
        key = 0;
        GrdMain->OnDblClick(GrdMain);
    };
    ExportFolder = std::filesystem::path(Application->ExeName()).parent_path().string();
    std::string start, end;
    GetPeriodDates(CurrentPeriod, start, end);
    btnDateBegin->Text = start;
    btnDateEnd->Text = end;
    setupColumns();
    showPage(WizardKind == 'E' ? "0" : "00");
}

// Rebuilds the columns from nothing, so the layout is the same before each load. Fields 14 to 16
// and 21 to 40 are hidden in an import but still receive the file's values; an export shows all
// forty. In an import the figures, fields 7 to 12, are opened for typing.
void TfrmExportAccount::setupColumns()
{
    TColumns& c = *GrdMain->Columns;
    c.Clear();
    c.AddColumn("Fix", "Fix", colkind::Text, 0, 30, false);
    c.AddColumn("State", "状态", colkind::Text, 0, 80, true);
    for (int n = 1; n <= 40; ++n) {
        const std::string caption = swapCaption(n);
        const bool hidden = n == 14 || n == 15 || n == 16 || n >= 21;
        const TColKind kind = n >= 7 && n <= 10 ? colkind::Float8 : n == 11 || n == 12 ? colkind::Qty : colkind::Text;
        c.AddColumn(swapField(n), caption, kind, n >= 7 && n <= 10 ? 8 : 0, n == 1 ? 90 : 80,
                    !hidden || WizardKind == 'E');
        if (WizardKind == 'I' && n >= 7 && n <= 12)
            c.ByName(swapField(n))->ReadOnly = false;
    }
    // Working columns without width. The userID ones hold the record id behind the name in the
    // field of the same number; BilID, Amount, Balance and Subject carry results between the
    // passes of ImportVouchers, which blanks them at its end.
    for (const char* hidden : {"userID6", "userID13", "userID17", "userID18", "userID19", "userID20", "Balance", "BilID",
                               "Subject", "Amount"})
        c.AddColumn(hidden, hidden, colkind::Text, 0, 0, false);
    GrdMain->DispTotal = false;
    GrdMain->ApplyColumns();
}

// Sets which controls are seen and enabled for a page: "0" and "00" are the first pages of export
// and import, "2" is the list. Showing the list of an import leaves the start button disabled, and
// CheckRows enables it once each line passes.
void TfrmExportAccount::showPage(const std::string& page)
{
    Page = page;
    const bool list = page == "2";
    btnDateBegin->Visible = WizardKind == 'E' && !list;
    btnDateEnd->Visible = WizardKind == 'E' && !list;
    edtFileName->Visible = WizardKind == 'I' && !list;
    lblFirst->Visible = !list;
    GrdMain->Visible = list;
    lblCount->Visible = list;
    chkSingle->Visible = list && WizardKind == 'I';
    rbList->Visible = list && WizardKind == 'I';
    rbErrors->Visible = list && WizardKind == 'I';
    lstErrors->Visible = false;
    btnCheck->Visible = list && WizardKind == 'I';
    btnUp->Enabled = list;
    btnNext->Enabled = !list;
    btnStart->Enabled = list && WizardKind == 'E';
}

// Counts the lines that have a date or an account code. RowCount cannot serve for this, because
// the grid keeps one blank row under its heading even when nothing is loaded. CheckRows and
// ImportVouchers skip rows by the same test.
int TfrmExportAccount::DataRows() const
{
    int n = 0;
    for (int r = 1; r < GrdMain->RowCount; ++r)
        if (!Trim(GrdMain->GetCellByName("user1", r)).empty() || !Trim(GrdMain->GetCellByName("user6", r)).empty())
            ++n;
    return n;
}

void TfrmExportAccount::NextClick()
{
    if (WizardKind == 'E') {
        // The page is shown before loading because showPage enables the start button for an
        // export, and LoadExport then disables it again when the range holds no lines. The other
        // order would leave the button enabled over an empty list.
        showPage("2");
        LoadExport();
        return;
    }
    const std::string name = Trim(std::string(edtFileName->Text));
    if (name.empty()) {
        swapInfo("必须输入一个有效的文件名！");
        return;
    }
    if (!std::filesystem::is_regular_file(std::filesystem::path(name))) {
        swapInfo("凭证文件不存在，请重新输入一个有效的文件名！");
        return;
    }
    std::ifstream in(name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string whole = buffer.str();
    std::string_view bytes = whole;
    const bool utf8 = InterchangeFileIsUtf8(bytes, kSwapHeading);
    // The heading is looked for in the first line alone; a file without a line break counts as one
    // line. WriteExportFile puts 云杉标准版 there, which contains the heading text, so an exported file
    // passes this test.
    const std::string_view first = bytes.substr(0, bytes.find('\n'));
    if ((utf8 ? std::string(first) : gbk::toUtf8(first)).find(kSwapHeading) == std::string::npos) {
        swapInfo("该文件不是软件使用的凭证列表文件！");
        return;
    }
    if (!ReadImportFile())
        return;
    showPage("2");
}

void TfrmExportAccount::UpClick()
{
    showPage(WizardKind == 'E' ? "0" : "00");
    // The status texts belong to the last check or import, so they are cleared on the way back.
    // The rows themselves stay until the next file is read.
    if (WizardKind == 'I')
        for (int r = 1; r < GrdMain->RowCount; ++r)
            GrdMain->SetCellByName("State", r, "");
}

void TfrmExportAccount::LoadExport()
{
    const std::string begin = Trim(std::string(btnDateBegin->Text)), end = Trim(std::string(btnDateEnd->Text));
    TSClientDataSet count;
    // The count stays "0" when the query fails or returns no row. It counts vouchers, whereas the
    // grid below gets one row for each voucher line, so the two numbers normally differ.
    std::string num = "0";
    if (DmOpenSQL("select count(Red) as Num from d_CW_Bilndx where Date >= " + swapQuoted(begin) +
                      " and Date <= " + swapQuoted(end) + " and Red ='F'",
                  &count) &&
        !count.Eof())
        num = count.FieldByName("Num")->AsString();
    lblCount->Caption = "凭证张数：" + num;
    setupColumns();
    TClientDataSet ds;
    DmOpenProc("d_ExportAccount;1", {"@szDateBegin", "@szDateEnd"}, {Variant(begin), Variant(end)}, &ds);
    GrdMain->ClearRows();
    // The kept texts are keyed by row and field, so they must go together with the rows; otherwise
    // an entry of the last load could be taken for a cell of this one.
    fileFigures_.clear();
    int row = 0;
    if (ds.Active())
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ++row;
            if (GrdMain->RowCount <= row)
                GrdMain->RowCount = row + 1;
            GrdMain->SetCellByName("Fix", row, std::to_string(row));
            for (int n = 1; n <= 40; ++n)
                if (TField* f = ds.FindField(swapField(n))) {
                    const std::string text = f->AsString();
                    GrdMain->SetCellByName(swapField(n), row, text);
                    const std::string shown = GrdMain->GetCellByName(swapField(n), row);
                    // The grid may format a figure on display. The source text is kept beside the
                    // shown one, so that the export writes the figure as the server gave it and
                    // not as the column displays it.
                    if (shown != text)
                        fileFigures_[{row, n}] = {text, shown};
                }
        }
    // Row 0 is the heading, so n lines need n + 1 rows. The minimum of 2 leaves one blank row when
    // there are no lines.
    GrdMain->RowCount = row + 1 < 2 ? 2 : row + 1;
    btnStart->Enabled = row > 0;
}

// Builds and checks the whole text in memory before the file is opened, so a character GBK cannot
// hold ends the export without leaving a partial file. Each line gets all forty fields, blank ones
// included, so a field's place gives its number when the file is read back.
bool TfrmExportAccount::WriteExportFile()
{
    std::string year;
    GetCurrentYear(year);
    const std::string stamp = FormatDateTime("yyyy-mm-dd_hh-nn-ss", Now());
    // The stamp separates the time with hyphens because Windows does not allow a colon in a file
    // name. Its precision is one second, and opening with trunc replaces a file that already has
    // the name.
    const std::filesystem::path file = std::filesystem::path(ExportFolder) / ("凭证导出标准接口(" + stamp + ").txt");
    std::string text = "凭证导出,云杉标准版," + swapFileText(CurrentZtName) + "," + year + "\r\n";
    std::vector<int> rows;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (Trim(GrdMain->GetCellByName("user1", r)).empty())
            continue;
        std::string line;
        for (int n = 1; n <= 40; ++n) {
            const std::string field =
                swapFileText(n >= 7 && n <= 12 ? figureText(n, r) : GrdMain->GetCellByName(swapField(n), r));
            // The file is GBK: a character GBK lacks would be written as
            // "?", and the text read back would not be the voucher's.
            if (!gbk::holds(field)) {
                swapInfo("凭证导出出错，操作失败！" + swapFieldName(r, swapCaption(n), n) + "含有GBK编码不能表示的字符：" +
                         field);
                return false;
            }
            line += (n > 1 ? "," : "") + field;
        }
        text += line + "\r\n";
        rows.push_back(r);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string bytes = gbk::fromUtf8(text);
    // The flush is tested too, since a buffered write can seem to succeed and fail only when the
    // data reaches the disk. The rows are marked as exported after this point, so a failed write
    // marks none.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        swapInfo("凭证导出出错，操作失败！");
        return false;
    }
    for (int r : rows)
        GrdMain->SetCellByName("State", r, "已导出");
    LastFile = file.string();
    swapInfo("凭证导出成功，文件路径！" + LastFile);
    return true;
}

// Gathers all lines first and fills the grid afterwards, so a file refused for one bad line leaves
// an empty list and not its first half. NextClick moves to the list page only when this returns
// true.
bool TfrmExportAccount::ReadImportFile()
{
    std::ifstream in(Trim(std::string(edtFileName->Text)), std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string whole = buffer.str();
    std::string_view bytes = whole;
    const bool utf8 = InterchangeFileIsUtf8(bytes, kSwapHeading);
    const std::vector<std::string_view> lines = SplitFileLines(bytes);
    setupColumns();
    GrdMain->ClearRows();
    fileFigures_.clear();
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string line;
        const bool gbkOnly = InterchangeLineToUtf8(lines[i], utf8, line);
        if (Trim(line).empty())
            continue;
        auto fields = SplitString(line, ',');
        // Bytes that are not GBK would be stored as something else: the
        // file is refused with the field named.
        if (!gbkOnly) {
            // Finds the first field holding U+FFFD, the replacement character, written here as its
            // three UTF-8 bytes. The loop stops at the last field if none has it, so the message
            // still names a field that exists.
            size_t n = 0;
            while (n + 1 < fields.size() && fields[n].find("\xEF\xBF\xBD") == std::string::npos)
                ++n;
            swapInfo("第" + std::to_string(i + 1) + "行的user" + std::to_string(n + 1) +
                     "含有不是GBK编码的字符，文件不能读入！");
            GrdMain->RowCount = 2;
            return false;
        }
        // A line that lacks the fields the import reads cannot be placed.
        if (fields.size() < 20) {
            swapInfo("第" + std::to_string(i + 1) + "行数据不完整，不能导入！");
            GrdMain->RowCount = 2;
            return false;
        }
        rows.push_back(std::move(fields));
    }
    GrdMain->RowCount = rows.empty() ? 2 : static_cast<int>(rows.size()) + 1;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        GrdMain->SetCellByName("Fix", row, std::to_string(row));
        // Fields past the fortieth are ignored, and a line with 20 to 39 fields leaves the rest of
        // its cells blank. As in LoadExport, a text the grid shows differently is kept for
        // figureText.
        for (size_t n = 0; n < rows[r].size() && n < 40; ++n) {
            const std::string text = Trim(rows[r][n]);
            GrdMain->SetCellByName(swapField(static_cast<int>(n) + 1), row, text);
            const std::string shown = GrdMain->GetCellByName(swapField(static_cast<int>(n) + 1), row);
            if (shown != text)
                fileFigures_[{row, static_cast<int>(n) + 1}] = {text, shown};
        }
    }
    lblCount->Caption = "凭证分录：" + std::to_string(rows.size());
    return true;
}

// Returns the source text of a cell as long as the cell still shows what it showed after loading.
// If the file had 0.123456789 and the grid shows 0.12, the result is 0.123456789; once the
// operator types 0.5 the shown text differs and 0.5 is returned.
std::string TfrmExportAccount::figureText(int n, int row) const
{
    const std::string shown = GrdMain->GetCellByName(swapField(n), row);
    const auto it = fileFigures_.find({row, n});
    // Until the operator types over it, the cell stands for the file's text.
    return it != fileFigures_.end() && it->second.Shown == shown ? it->second.Text : shown;
}

void TfrmExportAccount::addError(const std::string& text)
{
    ErrorList.push_back(text);
    lstErrors->Items->Add(text);
}

void TfrmExportAccount::markCell(int n, int row, bool bad)
{
    const int col = GrdMain->Columns->ColumnIndex(swapField(n));
    if (col >= 0)
        GrdMain->GetBrushCell(col, row)->Color = bad ? kSwapUnknownColor : clWhite;
}

// Checks each line against the books and the server, colours the cells that fail and fills the
// userID columns the import sends. It returns true, and enables the start button, when no line
// failed. A list without data returns false with no message.
bool TfrmExportAccount::CheckRows()
{
    if (DataRows() == 0)
        return false;
    ErrorList.clear();
    lstErrors->Items->Clear();
    // A voucher date must lie between the first day of the period the books opened in and the last
    // day of period 12. The dates are compared as text, which gives calendar order for the
    // year-first, zero-padded form: "2024-01-31" sorts before "2024-02-01".
    std::string openValue, openStart, openEnd, lastStart, yearEnd;
    GetSystemData("OpenPeriod", openValue);
    GetPeriodDates(static_cast<int>(StrToIntLoose(openValue)), openStart, openEnd);
    GetPeriodDates(12, lastStart, yearEnd);
    // Remembers the answer for each type name during one check, so a file with 500 lines of one
    // type asks the server once. A type that was not found is remembered as well.
    std::map<std::string, bool> types;   // voucher type name -> known
    bool all = true;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (Trim(GrdMain->GetCellByName("user1", r)).empty() && Trim(GrdMain->GetCellByName("user6", r)).empty())
            continue;
        bool ok = true;
        auto refuse = [&](int n, const std::string& text) {
            markCell(n, r, true);
            addError(text);
            ok = false;
        };
        // A text that is no date fails, as does a date outside the books'
        // periods (before they open, or after the year's last): the server
        // has no period to put such a voucher in.
        const std::string date = GrdMain->GetCellByName("user1", r);
        // The mark is taken off before the test, so a cell corrected since the last check turns
        // white again. The fields below follow the same order.
        markCell(1, r, false);
        if (!IsCalendarDate(date))
            refuse(1, swapFieldName(r, "制单日期", 1) + "不是有效的日期：" + date);
        else if (date < openStart || (!yearEnd.empty() && date > yearEnd))
            refuse(1, swapFieldName(r, "制单日期", 1) + "不在本账套的会计期间内：" + date);
        for (int n : kSwapResolved) {
            TParams out;
            // The record the operator picked for the cell, if any, stands
            // while it has the cell's name.
            const int rc = DmExecuteProc("d_ImportAccountCheck;1", {"@szID", "@szValue", "@szMode"},
                                         {Variant(GrdMain->GetCellByName("userID" + std::to_string(n), r)),
                                          Variant(GrdMain->GetCellByName(swapField(n), r)),
                                          Variant(std::to_string(n))},
                                         &out);
            // The id column is rewritten for each answer and blanked on a miss, so an id from an
            // earlier check cannot remain beside a name that no longer matches. A miss colours the
            // cell and fails the line but adds no text to the error list.
            const TParam* id = out.FindParam("@szID");
            const bool hit = rc == 0;
            markCell(n, r, !hit);
            GrdMain->SetCellByName("userID" + std::to_string(n), r, hit && id ? id->AsString() : std::string());
            ok = ok && hit;
        }
        // The voucher type must be one of this set's.
        const std::string type = Trim(GrdMain->GetCellByName("user2", r));
        auto known = types.find(type);
        if (known == types.end()) {
            TSClientDataSet ds;
            const bool found = !type.empty() &&
                               DmOpenSQL("select Id from d_cw_CountType where Name = " + swapQuoted(type) +
                                             " or FullName = " + swapQuoted(type),
                                         &ds) &&
                               !ds.Eof();
            known = types.emplace(type, found).first;
        }
        markCell(2, r, !known->second);
        if (!known->second)
            refuse(2, "第" + std::to_string(r) + "行的凭证类别“" + type + "”在本账套中不存在！");
        long long whole = 0;
        const std::string number = GrdMain->GetCellByName("user3", r);
        markCell(3, r, false);
        if (!swapIsWhole(number, 1, whole))
            refuse(3, swapFieldName(r, "凭证号", 3) + "不是正整数：" + number);
        // A blank sheet count is accepted and 0 is allowed, while the voucher number above must be
        // at least 1.
        const std::string sheets = figureText(4, r);
        markCell(4, r, false);
        if (!Trim(sheets).empty() && !swapIsWhole(sheets, 0, whole))
            refuse(4, swapFieldName(r, "附件张数", 4) + "不是有效的张数：" + sheets);
        // Amounts and quantities: numbers of the file within range.
        for (const SwapField& f : kSwapFigures) {
            // Tests the file's own text and not the displayed one, so a figure is judged, and
            // quoted in the message, as it stands in the file.
            const std::string text = figureText(f.n, r);
            double v = 0;
            const TImportNumber kind = ReadImportNumber(text, v);
            markCell(f.n, r, false);
            if (kind == TImportNumber::NotNumber)
                refuse(f.n, swapFieldName(r, f.caption, f.n) + "不是数字：" + text);
            else if (kind == TImportNumber::OutOfRange)
                refuse(f.n, swapFieldName(r, f.caption, f.n) + "超出范围：" + text);
        }
        for (const SwapField& f : kSwapTexts)
            if (gbk::byteLength(GrdMain->GetCellByName(swapField(f.n), r)) > f.limit)
                refuse(f.n, swapFieldName(r, f.caption, f.n) + "超过" + std::to_string(f.limit) + "个字节！");
        GrdMain->SetCellByName("State", r, ok ? "通过检查" : "存在未知数据");
        all = all && ok;
    }
    btnStart->Enabled = all;
    swapInfo(all ? "数据检查成功，可以运行导入！" : "检查出有未知信息，请将变色的数据修改后再运行导入！");
    return all;
}

void TfrmExportAccount::ApplyPicked(int n, int row, const std::string& text, const std::string& id)
{
    // The old text is read before the loop because the loop overwrites the picked row itself.
    // Unless single change is ticked, each row with the same old text is repaired too: if rows 2,
    // 5 and 9 all name one unknown department, picking it in row 5 fixes the three.
    const std::string before = GrdMain->GetCellByName(swapField(n), row);
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (r != row && (chkSingle->Checked || GrdMain->GetCellByName(swapField(n), r) != before))
            continue;
        GrdMain->SetCellByName(swapField(n), r, text);
        GrdMain->SetCellByName("userID" + std::to_string(n), r, id);
        markCell(n, r, false);
        // An account whose id shares its first ten characters with StockAccountId is marked "F"
        // when switch 104 is on. ImportVouchers sets this column anew by the same comparison.
        if (n == 6)
            GrdMain->SetCellByName("Subject", r,
                                   SystemSwitch(104) && id.substr(0, 10) == StockAccountId.substr(0, 10) ? "F" : "T");
    }
}

void TfrmExportAccount::StartClick()
{
    if (WizardKind == 'E')
        WriteExportFile();
    else
        ImportVouchers();
}

// Works in two passes over the vouchers: the first tests each one and creates its header, the
// second sends the lines of those that got an id. The BilID column links the passes, and a row
// without an id there is reported as not imported. Returns the number of vouchers that went in
// with all their lines.
int TfrmExportAccount::ImportVouchers()
{
    ErrorList.clear();
    lstErrors->Items->Clear();
    Imported = 0;
    struct Voucher {
        int first = 0, last = 0;
        std::string id;
    };
    // A voucher is a run of lines with the same date, type and number.
    std::vector<Voucher> vouchers;
    std::string lastKey;
    for (int r = 1; r < GrdMain->RowCount; ++r) {
        if (Trim(GrdMain->GetCellByName("user1", r)).empty() && Trim(GrdMain->GetCellByName("user6", r)).empty())
            continue;
        // The separator keeps joined values apart: type "1" with number "12" and type "11" with
        // number "2" would otherwise give the same key. Only neighbouring lines are joined, so a
        // key that returns after another voucher starts a new one.
        const std::string key = GrdMain->GetCellByName("user1", r) + "\x1f" + GrdMain->GetCellByName("user2", r) + "\x1f" +
                                GrdMain->GetCellByName("user3", r);
        if (vouchers.empty() || key != lastKey)
            vouchers.push_back({r, r, ""});
        vouchers.back().last = r;
        lastKey = key;
    }
    const bool stockBarred = SystemSwitch(104);
    for (Voucher& v : vouchers) {
        double debit = 0, credit = 0;
        bool allSided = true, noneBoth = true, allowed = true;
        // The voucher balances by its lines as they are stored, each to the
        // cent, not by the sums of the file's finer figures.
        for (int r = v.first; r <= v.last; ++r) {
            const double d = swapCents(GrdMain->GetCellByName("user7", r)), c = swapCents(GrdMain->GetCellByName("user8", r));
            debit += d;
            credit += c;
            // The amounts are already rounded to the cent, so the smallest one that is not zero is
            // 0.01 and half a cent tells it surely from 0. A negative amount counts as present,
            // because the absolute value is tested.
            const bool hasD = std::fabs(d) >= 0.005, hasC = std::fabs(c) >= 0.005;
            allSided = allSided && (hasD || hasC);
            noneBoth = noneBoth && !(hasD && hasC);
            const std::string bid = GrdMain->GetCellByName("userID6", r);
            // Once one line uses a barred account, `allowed` stays false for the rest of the
            // voucher, since it is refused as a whole. The lines after the barred one are marked
            // "F" as well.
            if (!allowed || (stockBarred && !bid.empty() && bid.substr(0, 10) == StockAccountId.substr(0, 10)))
                allowed = false;
            GrdMain->SetCellByName("Subject", r, allowed ? "T" : "F");
        }
        const std::string name = GrdMain->GetCellByName("user2", v.first) + "_" + GrdMain->GetCellByName("user3", v.first);
        std::string error;
        // The order of the branches decides which reason is reported: books not opened, then
        // imbalance, then the faults of single lines. The balance is compared in whole cents
        // because sums of doubles drift: ten lines of 0.10 can add up to 0.9999999999999999, which
        // still rounds to 100 cents.
        if (!BooksOpened) {
            error = "号凭证导入失败：期初建账没有完成，请先启用账套后，再导入凭证！";
        } else if (std::fabs(std::round(debit * 100) - std::round(credit * 100)) >= 0.5) {
            error = "号凭证导入失败：凭证借贷方金额不等，不能保存！";
            for (int r = v.first; r <= v.last; ++r)
                GrdMain->SetCellByName("Balance", r, "F");
        } else if (allSided && noneBoth && allowed) {
            // The header takes its date, type, number and sheet count from the voucher's first
            // line but its summary from the last one. The amount is the debit total, which the
            // branch above has found equal to the credit total.
            TParams out;
            const int rc = DmExecuteProc(
                "d_ImportAccount;1",
                {"@szDate", "@szSummary", "@szCounttype", "@szNo", "@szInPutID", "@szSheet", "@szAmount", "@szBilID"},
                {Variant(GrdMain->GetCellByName("user1", v.first)), Variant(GrdMain->GetCellByName("user5", v.last)),
                 Variant(GrdMain->GetCellByName("user2", v.first)),
                 Variant(std::to_string(StrToIntLoose(GrdMain->GetCellByName("user3", v.first)))),
                 // The operator importing makes the voucher; the file's
                 // maker is only checked to be known here.
                 Variant(OperatorID),
                 Variant(std::to_string(static_cast<long long>(swapNumber(GrdMain->GetCellByName("user4", v.first))))),
                 Variant(FormatFloat("0.00", debit)), Variant("0")},
                &out);
            const TParam* id = out.FindParam("@szBilID");
            // A voucher counts once its header exists.
            if (rc == 0 && id && StrToIntLoose(id->AsString()) > 0) {
                v.id = id->AsString();
                // Counted as soon as the header exists; the second pass takes it off again if one
                // of the voucher's lines is refused.
                ++Imported;
            } else {
                error = "号凭证导入失败：" + swapRefusalText(rc == 0 ? -1 : rc);
            }
        } else if (!allowed) {
            error = "号凭证导入失败：根据您的配置，手工凭证中不能够使用存货科目！";
        } else if (!noneBoth) {
            error = "号凭证导入失败：分录的借贷方不能同时有金额，不能保存！";
        } else {
            error = "号凭证导入失败：分录的借贷方不能同时为0，不能保存！";
        }
        if (!error.empty()) {
            addError(name + error);
        } else {
            for (int r = v.first; r <= v.last; ++r) {
                GrdMain->SetCellByName("Balance", r, "T");
                GrdMain->SetCellByName("BilID", r, v.id);
                GrdMain->SetCellByName("Amount", r, FormatFloat("0.00", debit));
            }
        }
    }
    for (Voucher& v : vouchers) {
        bool failed = false;
        for (int r = v.first; r <= v.last; ++r) {
            const std::string id = GrdMain->GetCellByName("BilID", r);
            if (id.empty()) {
                GrdMain->SetCellByName("State", r, "未导入");
            } else if (failed) {
                // The voucher went whole with its failed line.
                GrdMain->SetCellByName("State", r, "出错");
            } else {
                // A line has one partner id for the server: the supplier's if there is one,
                // otherwise the customer's.
                const std::string uid = GrdMain->GetCellByName("userID19", r).empty() ? GrdMain->GetCellByName("userID20", r)
                                                                                        : GrdMain->GetCellByName("userID19", r);
                // Debit and credit go out rounded to the cent, the same values the header total
                // was summed from, so lines and total agree. Quantities and foreign amounts keep
                // up to eight decimals without trailing zeros, so 0.125 is sent as "0.125". The
                // last parameter is the number of rows in the voucher's range.
                const int rc = DmExecuteProc(
                    "d_ImportAccountDetail;1",
                    {"@szBilId", "@szBid", "@szUid", "@szEid", "@szDid", "@szDate", "@szDebit", "@szLend", "@szMemo",
                     "@szAmount", "@szDebitNum", "@szLendNum", "@szFdebit", "@szFlend", "@nLineCount"},
                    {Variant(id), Variant(GrdMain->GetCellByName("userID6", r)), Variant(uid),
                     Variant(GrdMain->GetCellByName("userID18", r)), Variant(GrdMain->GetCellByName("userID17", r)),
                     Variant(GrdMain->GetCellByName("user1", r)),
                     Variant(FormatFloat("0.00", swapCents(GrdMain->GetCellByName("user7", r)))),
                     Variant(FormatFloat("0.00", swapCents(GrdMain->GetCellByName("user8", r)))),
                     Variant(GrdMain->GetCellByName("user5", r)), Variant(GrdMain->GetCellByName("Amount", r)),
                     Variant(FormatFloat("0.########", swapNumber(figureText(11, r)))),
                     Variant(FormatFloat("0.########", swapNumber(figureText(12, r)))),
                     Variant(FormatFloat("0.########", swapNumber(GrdMain->GetCellByName("user9", r)))),
                     Variant(FormatFloat("0.########", swapNumber(GrdMain->GetCellByName("user10", r)))),
                     Variant(v.last - v.first + 1)});
                if (rc == 0) {
                    GrdMain->SetCellByName("State", r, "已导入");
                } else {
                    // The server has taken the voucher away whole; a header
                    // left as a draft goes too. Counted off once.
                    DmExecuteSQL("delete from d_CW_Bilndx where BilId = " + std::to_string(StrToIntLoose(id)) + " and draft = 3");
                    --Imported;
                    failed = true;
                    GrdMain->SetCellByName("State", r, "出错");
                    const std::string name = GrdMain->GetCellByName("user2", r) + "_" + GrdMain->GetCellByName("user3", r);
                    addError(name + "号凭证导入失败：" + swapRefusalText(rc));
                }
            }
        }
        // A voucher stored under another number than the file's says so.
        const std::string id = GrdMain->GetCellByName("BilID", v.first);
        if (!failed && !id.empty()) {
            TSClientDataSet stored;
            const std::string number = Trim(GrdMain->GetCellByName("user3", v.first));
            // Reads the number the voucher was stored under and compares it with the file's. A
            // difference is added to the error list as a notice; the voucher still counts as
            // imported.
            if (DmOpenSQL("select No from d_CW_Bilndx where draft = 2 and BilId = " + std::to_string(StrToIntLoose(id)), &stored) &&
                !stored.Eof() && stored.FieldByName("No")->AsString() != number)
                addError(GrdMain->GetCellByName("user2", v.first) + "_" + number + "号凭证已导入，凭证号改为" +
                         stored.FieldByName("No")->AsString() + "号。");
        }
        // Lines sent before the refused one were marked as imported at the time. The voucher is
        // gone as a whole, so they are changed to the error state too.
        if (failed)
            for (int r = v.first; r <= v.last; ++r)
                if (GrdMain->GetCellByName("State", r) == "已导入")
                    GrdMain->SetCellByName("State", r, "出错");
        // Blanks the working columns so that a second run starts clean. The first pass does not
        // clear BilID for a voucher it refuses, so an id left here would make the second pass send
        // lines to an old voucher.
        for (int r = v.first; r <= v.last; ++r)
            for (const char* f : {"BilID", "Subject", "Balance", "Amount"})
                GrdMain->SetCellByName(f, r, "");
    }
    swapInfo("凭证导入完成，有" + std::to_string(Imported) + "张凭证导入成功！");
    return Imported;
}

void RegisterExportAccountOpener()
{
    // The opener's Kind selects the wizard. The dialog lives on the stack without an owner, which
    // works because ShowModal returns only after it is closed. The result is true however the
    // dialog was left.
    TOpenerTable::Instance().Register("OpenExportAccount", [](const TOpenerArgs& a) {
        TfrmExportAccount f(nullptr, a.Kind);
        f.ShowModal();
        return true;
    });
}

} // namespace karst::ledger
