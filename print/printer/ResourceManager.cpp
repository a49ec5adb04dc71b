// The string table of the printer layer and of the page setup and print
// dialogs.
#include "ResourceManager.h"
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QTabWidget>
#include <QWidget>
#include <map>
#include <memory>

namespace Print {

namespace {

// Holds the texts of the printer layer and its dialogs and applies them to widgets. The arrays are
// positional: Table gives each entry the id of its block's first constant plus its index, so
// inserting or reordering an entry changes what later ids return. LoadStr looks an id up, and
// SetCaption puts the result on a widget. EnableControls is separate and sets colours and enabled
// state together.
const char* const kPaperNames[] = {
    "Letter, 8 1/2 x 11\"", "Letter Small, 8 1/2 x 11\"", "Tabloid, 11 x 17\"", "Ledger, 17 x 11\"",
    "Legal, 8 1/2 x 14\"", "Statement, 5 1/2 x 8 1/2\"", "Executive, 7 1/4 x 10 1/2\"", "A3 297 x 420 mm",
    "A4 210 x 297 mm", "A4 Small 210 x 297 mm", "A5 148 x 210 mm", "B4 (JIS) 250 x 354",
    "B5 (JIS) 182 x 257 mm", "Folio 8 1/2 x 13 in", "Quarto 215 x 275 mm", "10x14 in", "11x17 in",
    "Note 8 1/2 x 11 in", "Envelope #9 3 7/8 x 8 7/8", "Envelope #10 4 1/8 x 9 1/2", "Envelope #11 4 1/2 x 10 3/8",
    "Envelope #12 4 3/4 x 11", "Envelope #14 5 x 11 1/2", "C size sheet", "D size sheet", "E size sheet",
    "Envelope DL 110 x 220mm", "Envelope C5 162 x 229 mm", "Envelope C3  324 x 458 mm", "Envelope C4  229 x 324 mm",
    "Envelope C6  114 x 162 mm", "Envelope C65 114 x 229 mm", "Envelope B4  250 x 353 mm",
    "Envelope B5  176 x 250 mm", "Envelope B6  176 x 125 mm", "Envelope 110 x 230 mm",
    "Envelope Monarch 3.875 x 7.5 in", "6 3/4 Envelope 3 5/8 x 6 1/2 in", "US Std Fanfold 14 7/8 x 11 in",
    "German Std Fanfold 8 1/2 x 12 in", "German Legal Fanfold 8 1/2 x 13 in", "B4 (ISO) 250 x 353 mm",
    "Japanese Postcard 100 x 148 mm", "9 x 11 in", "10 x 11 in", "15 x 11 in", "Envelope Invite 220 x 220 mm",
    "Letter Extra 9/275 x 12\"", "Legal Extra 9 /275 x 15\"", "Tabloid Extra 11.69 x 18\"",
    "A4 Extra 9.27 x 12.69\"", "Letter Transverse 8 1/2 x 11\"", "A4 Transverse 210 x 297 mm",
    "Letter Extra Transverse 9/275 x 12\"", "SuperA/SuperA/A4 227 x 356 mm", "SuperB/SuperB/A3 305 x 487 mm",
    "Letter Plus 8.5 x 12.69\"", "A4 Plus 210 x 330 mm", "A5 Transverse 148 x 210 mm",
    "B5 (JIS) Transverse 182 x 257 mm", "A3 Extra 322 x 445 mm", "A5 Extra 174 x 235 mm",
    "B5 (ISO) Extra 201 x 276 mm", "A2 420 x 594 mm", "A3 Transverse 297 x 420 mm",
    "A3 Extra Transverse 322 x 445 mm", "自定义",
};
// The names fill 67 consecutive ids from rsFirstPaperName, so index 8, A4, is rsFirstPaperName +
// 8. The check stops the build when a name is added or lost, but it cannot notice two swapped
// entries.
static_assert(std::size(kPaperNames) == 67);

const char* const kProgramPaperNames[] = {"16开(18.4 x 26 厘米)", "32开(13 x 18.4 厘米)", "大32开(14 x 20.3 厘米)",
                                          "宽行连续纸", "窄行连续纸", "天章80系列", "933/2400"};

// The status words of the print dialog, one per status bit from the lowest.
const char* const kStatusWords[] = {
    "暂停", "错误", "Pending Deletion", "纸张堵塞", "缺纸", "手动进纸", "纸张有问题", "没有联机", "IO Active",
    "打印机忙", "正在打印", "出纸盒满", "不可用", "Door Open", "正在处理", "正在初始化", "正在预热", "Toner Low",
    "No Toner", "出纸", "用户干涉", "打印机内存满", "Door Open",
};

// Built by the lambda on the first call and constant afterwards, so later lookups only read it.
const std::map<int, std::string>& Table()
{
    static const std::map<int, std::string> t = [] {
        // Some texts carry a %d that LoadStr returns untouched for the caller to fill in, and the
        // dialog font size and charset are numbers stored as text.
        std::map<int, std::string> m = {
            {rsDefaultPrinter, "默认打印机"},
            {rsVirtualPrinter, "虚拟打印机"},
            {rsSettingWhilePrinting, "打印中ing...,纸张设置无效！"},
            {rsPrintJobTitle, "QXV打印"},
            {rsPrintingReport, "报表打印正在处理中..."},
            {rsPageFileError, "打印页面%d出错,指定的文件不存在或者是格式不正确。"},
            {rsDialogFontName, "宋体"},
            {rsDialogFontSize, "9"},
            {rsDialogCharset, "134"},
            {rsPageNumberError, "Page Number Setting Error!"},
            {rsWarning, "警告"},
            {rsMarginQuestion, "有一处或多处页边距设置了页面的可打印区域之外，是否自动调整页边距？"},
            {rsStatusPrinting, "打印"},
            {rsStatusIdle, "空闲"},
            {rsJobsWaiting, "有%d篇文档正在等待打印"},
            {rsDefaultBin, "缺省"},
        };
        const char* const setup[] = {"页面设置", "纸张类型(&S)", "页边距(&M)", "其它", "纸张来源(&P)", "打印机:",
                                     "大小:", "宽度(厘米):", "高度(厘米):", "打印方向", "纵向(&P)", "横向(&L)",
                                     "左(厘米):", "上(厘米):", "右(厘米):", "下(厘米):", "选项", "打印到前一页(&P)",
                                     "两遍报表(&T)", "不打印背景图", "彩色打印", "自动设置页面长度(即打即停)",
                                     "允许保存打印机名称", "纸张来源:", "标题:", "预览", "确认", "取消"};
        // Assignment through m[] replaces an existing entry without notice, so the id blocks
        // filled from here on must not overlap each other or the single ids above.
        for (std::size_t i = 0; i < std::size(setup); ++i) m[rsPageSetupFirst + static_cast<int>(i)] = setup[i];
        const char* const print[] = {"打印(&P)", "打印机", "名称(&N):", "属性", "状态:", "类型:", "位置:", "备注:",
                                     "页范围", "全部(&A)", "页码范围：从(&F)", "到", "页", "页(&P):",
                                     "输入页号或页范围,逗号分隔.例如: 1,3,5-12", "打印:", "全部页", "奇数页",
                                     "偶数页", "打印份数", "打印份数:", "逐份打印", "缩放", "按纸型缩放:",
                                     "缩放比例:", "打印偏移", "上偏移(厘米):", "左偏移(厘米):", "不打印背景图",
                                     "彩色打印", "确认", "取消", "无缩放"};
        for (std::size_t i = 0; i < std::size(print); ++i) m[rsPrintDialogFirst + static_cast<int>(i)] = print[i];
        // The index is the bit number: status bit 4, value 16, reads "缺纸" at rsStatusFirst + 4.
        for (std::size_t i = 0; i < std::size(kStatusWords); ++i) m[rsStatusFirst + static_cast<int>(i)] = kStatusWords[i];
        for (std::size_t i = 0; i < std::size(kPaperNames); ++i) m[rsFirstPaperName + static_cast<int>(i)] = kPaperNames[i];
        for (std::size_t i = 0; i < std::size(kProgramPaperNames); ++i)
            m[rsFirstProgramPaper + static_cast<int>(i)] = kProgramPaperNames[i];
        return m;
    }();
    return t;
}

} // namespace

std::string LoadStr(int id)
{
    const auto& t = Table();
    const auto it = t.find(id);
    // The limit counts bytes, not characters; at three UTF-8 bytes for a common Chinese character,
    // 1023 bytes hold 341 of them. An unknown id gives an empty string.
    return it != t.end() ? it->second.substr(0, 1023) : std::string();
}

void TCRResourceManager::SetCaption(QWidget* control, const std::string& propertyName, int id) const
{
    const std::string text = LoadStr(id);
    // An unknown id leaves the present caption alone instead of blanking it, and a property other
    // than "Caption" is ignored.
    if (!control || text.empty() || propertyName != "Caption") return;
    const QString q = QString::fromStdString(text);
    // The window test comes first, so a label or button that is itself a top-level window gets the
    // text as its title. Widgets of types not listed here stay unchanged.
    if (control->isWindow()) control->setWindowTitle(q);
    else if (auto* l = qobject_cast<QLabel*>(control)) l->setText(q);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(q);
    else if (auto* g = qobject_cast<QGroupBox*>(control)) g->setTitle(q);
}

// Null entries are skipped, so callers may pass optional controls. Enabling sets fixed black or
// white instead of restoring earlier colours, so a control with colours of its own loses them
// here.
void TCRResourceManager::EnableControls(const std::vector<QWidget*>& controls, bool enabled) const
{
    for (QWidget* c : controls) {
        if (!c) continue;
        // palette() gives a reference to the widget's palette, and the edits go to this copy; they
        // take effect only through setPalette below.
        QPalette pal = c->palette();
        if (qobject_cast<QLabel*>(c)) {
            pal.setColor(QPalette::WindowText, enabled ? QColor(Qt::black) : QColor(128, 128, 128));
        } else {
            const QColor colour = enabled ? QColor(Qt::white) : QColor(0xF0, 0xF0, 0xF0);
            // Both roles are set because some widgets fill their background from Base and others
            // from Window. setColor without a colour group covers the disabled state too, so the
            // grey also shows once the control is disabled.
            pal.setColor(QPalette::Base, colour);
            pal.setColor(QPalette::Window, colour);
        }
        c->setPalette(pal);
        c->setEnabled(enabled);
    }
}

TCRResourceManager& CRResourceManager()
{
    // Created on first use and never deleted, so the reference stays valid until the process ends,
    // even for code that runs during shutdown.
    static auto* m = new TCRResourceManager;
    return *m;
}

} // namespace Print
