// File dialogs, help viewer, clipboard and desktop opening.
#include "Dialogs.h"
#include "Controls.h"
#include "Forms.h"
#include "QtText.h"
#include "platform/core/StrUtils.h"
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <filesystem>

using karst::ui::Q;
using karst::ui::S;

namespace karst::ui {

// Cuts the filter at each bar and joins the pieces in pairs. A last description with no pattern
// after it is dropped: "A|*.a|B" has three parts, and only "A (*.a)" comes out.
std::string QtFilter(const std::string& filter)
{
    if (filter.empty()) return {};
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string pattern = parts[i + 1];
        for (char& c : pattern)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        out += parts[i] + " (" + pattern + ")";
    }
    return out;
}

// Whatever follows the last dot of the name counts as its extension, so "book.03" is returned
// unchanged; ChosenFileOfType is the one that checks for a given type.
std::string WithDefaultExt(const std::string& fileName, const std::string& defaultExt)
{
    if (fileName.empty() || defaultExt.empty()) return fileName;
    std::filesystem::path p(fileName);
    if (p.has_extension()) return fileName;
    // "txt" and ".txt" are both accepted; the dot is taken off here because the next line adds
    // one.
    std::string ext = defaultExt[0] == '.' ? defaultExt.substr(1) : defaultExt;
    return fileName + "." + ext;
}

// `ext` and the `alsoKept` entries must carry their leading dot: they are compared with
// extension(), which includes it, and `ext` is appended as it stands. "book.03" with ".xls"
// becomes "book.03.xls".
std::string ChosenFileOfType(const std::string& chosen, const std::string& ext, std::initializer_list<const char*> alsoKept,
                             TAskBox ask)
{
    const std::string has = std::filesystem::path(chosen).extension().string();
    if (SameText(has, ext)) return chosen;
    for (const char* kept : alsoKept)
        if (SameText(has, kept)) return chosen;
    const std::string file = chosen + ext;
    std::error_code ec;
    // The error_code overload reports a failed check as "not there" instead of throwing. The cast
    // picks one MessageBox overload, and an answer other than IDYES gives up the name.
    if (std::filesystem::exists(file, ec) &&
        (ask ? ask : static_cast<TAskBox>(::MessageBox))("文件已存在是否需要覆盖？", "提示信息！", MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
        return {};
    return file;
}

bool OpenDocument(const std::string& target)
{
    if (target.empty()) return false;
    // The hook is asked before the target is looked at, so it also receives files that do not
    // exist.
    if (TModalHook* h = ModalHook()) return h->OpenDocument(target);
    QUrl url;
    QString t = Q(target);
    if (QFileInfo::exists(t))
        url = QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
    else if (t.contains(QStringLiteral("://")) || t.startsWith(QStringLiteral("mailto:")) || t.startsWith(QStringLiteral("www.")))
        url = QUrl::fromUserInput(t);
    else
        return false;   // a local file that is not there
    if (Headless()) return false;
    return QDesktopServices::openUrl(url);
}

namespace {
// Becomes null by itself when the window is deleted, so the next topic builds a new viewer.
QPointer<QTextBrowser> g_viewer;

// Keeps the topic a single name directly inside the help folder: no separators, drive colon, NUL
// or dot entries.
bool topicNameOk(const std::string& topic)
{
    if (topic.empty() || topic.find_first_of("/\\:") != std::string::npos || topic.find('\0') != std::string::npos)
        return false;
    return topic != "." && topic != "..";
}
} // namespace

bool ShowHelpTopic(const std::string& folder, const std::string& topic)
{
    std::string file;
    if (topicNameOk(topic)) {
        // The bare name comes last, so a topic given as "index.htm" is found too.
        for (const char* ext : {".htm", ".html", ""}) {
            std::filesystem::path p = std::filesystem::path(folder) / (topic + ext);
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) {
                file = p.string();
                break;
            }
        }
    }
    if (file.empty()) {
        ::MessageBox("没有找到帮助主题“" + topic + "”。", "帮助", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!g_viewer) {
        g_viewer = new QTextBrowser;
        // Closing only hides the window; later topics reuse it at the size the user left.
        g_viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        g_viewer->setOpenExternalLinks(true);
        g_viewer->resize(720, 540);
    }
    // Set before the source, since loading the page already looks up its images along these paths.
    g_viewer->setSearchPaths({Q(folder)});
    g_viewer->setSource(QUrl::fromLocalFile(Q(file)));
    // Has to follow setSource: the title is that of the page just loaded, with the topic standing
    // in when it has none.
    g_viewer->setWindowTitle(g_viewer->documentTitle().isEmpty() ? Q(topic) : g_viewer->documentTitle());
    g_viewer->show();
    g_viewer->raise();
    return true;
}

QWidget* HelpViewer() { return g_viewer; }
std::string HelpViewerSource() { return g_viewer ? S(g_viewer->source().toLocalFile()) : std::string(); }

} // namespace karst::ui

using namespace karst::ui;

bool TApplication::HelpShow(const std::string& topic)
{
    std::filesystem::path folder = HelpFolder;
    if (folder.empty()) folder = std::filesystem::path(ExeName()).parent_path() / "help";
    return ShowHelpTopic(folder.string(), topic);
}

// The QObject parent is the owner's widget, so Qt deletes the dialog along with it.
TOpenDialog::TOpenDialog(TComponent* AOwner) : QObject(karst::ui::Internal::ParentWidgetOf(AOwner)), TComponent(AOwner) {}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner)
{
    // The inherited Execute reads this flag to choose between saving and opening.
    save_ = true;
    Options = ofHideReadOnly | ofOverwritePrompt;
}

// Answers through the hook, then false when headless, else through Qt's dialog. FileName and
// FilterIndex change only when a file was chosen.
bool TOpenDialog::Execute()
{
    TFileDialogRequest rq;
    rq.Save = save_;
    rq.Title = Title;
    rq.Filter = Filter;
    rq.FilterIndex = FilterIndex;
    rq.InitialDir = InitialDir;
    rq.DefaultExt = DefaultExt;
    rq.FileName = FileName;
    rq.MustExist = (Options & ofFileMustExist) != 0;
    rq.OverwritePrompt = (Options & ofOverwritePrompt) != 0;
    if (TModalHook* h = ModalHook()) {
        if (!h->FileDialog(rq)) return false;
        // Qt's dialog adds the default suffix itself; a name from the hook gets it here.
        FileName = save_ ? WithDefaultExt(rq.FileName, DefaultExt) : rq.FileName;
        FilterIndex = rq.FilterIndex;
        return true;
    }
    if (Headless()) return false;
    QFileDialog dlg(QApplication::activeWindow(), Q(Title), Q(InitialDir), Q(QtFilter(Filter)));
    dlg.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save_ ? QFileDialog::AnyFile : (rq.MustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    // Qt asks before overwriting by default, so the option is needed to silence it.
    if (!rq.OverwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!DefaultExt.empty()) dlg.setDefaultSuffix(Q(DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt));
    QStringList filters = Q(QtFilter(Filter)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // FilterIndex counts from 1: 2 selects filters[1], and a value out of range leaves Qt's own
    // choice.
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) dlg.selectNameFilter(filters[FilterIndex - 1]);
    if (!FileName.empty()) dlg.selectFile(Q(FileName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    FileName = S(dlg.selectedFiles().first());
    // indexOf gives -1 when nothing matches, so FilterIndex becomes 0 after a run without a
    // Filter.
    FilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return true;
}

// ---- clipboard --------------------------------------------------------------------
std::string TClipboard::GetAsText() const { return S(QGuiApplication::clipboard()->text()); }
void TClipboard::SetAsText(const std::string& v) { QGuiApplication::clipboard()->setText(Q(v)); }
bool TClipboard::HasText() const { return !QGuiApplication::clipboard()->text().isEmpty(); }
void TClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

// One shared object, made on the first call and never to be deleted by callers. It keeps no text:
// its methods go straight to Qt's clipboard, so the application object must exist before they are
// used.
TClipboard* Clipboard()
{
    static TClipboard c;
    return &c;
}
