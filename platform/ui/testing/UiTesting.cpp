// The modal responder queue, the offscreen application fixture and the
// input helpers of the test harness.
#include "UiTesting.h"
#include "QtText.h"
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

using karst::ui::Q;
using karst::ui::S;

namespace karst::uitest {

// ---- the responder ------------------------------------------------------------
TModalResponder& TModalResponder::ExpectForm(const std::string& className, FormAction action)
{
    // A Result of mrNone tells RunModalForm to keep whatever ModalResult the action left on the
    // form, so the action itself has to close it.
    queue_.push_back({"form", className, std::move(action), mrNone, nullptr});
    return *this;
}

TModalResponder& TModalResponder::AnswerForm(const std::string& className, int modalResult, FormAction action)
{
    // The modalResult is applied after the action and overrides what the action set. Passing
    // mrNone here makes the entry behave like one from ExpectForm.
    queue_.push_back({"form", className, std::move(action), modalResult, nullptr});
    return *this;
}

TModalResponder& TModalResponder::ExpectMessage(const std::string& textPart, int answer)
{
    // The key is matched as a substring, so an empty textPart accepts a message box with any text.
    queue_.push_back({"message", textPart, nullptr, answer, nullptr});
    return *this;
}

TModalResponder& TModalResponder::ExpectMessage(const std::string& textPart,
                                                std::function<int(const karst::ui::TMessageBoxRequest&)> check)
{
    // The 0 in the Result slot is a placeholder: MessageBox prefers Check whenever it is set and
    // ignores Result.
    queue_.push_back({"message", textPart, nullptr, 0, std::move(check)});
    return *this;
}

TModalResponder& TModalResponder::ExpectFileDialog(const std::string& fileName)
{
    // For a file entry the key is the answer, not something to match. take() compares only the
    // kind, so the next file dialog receives this name whatever its title is.
    queue_.push_back({"file", fileName, nullptr, 0, nullptr});
    return *this;
}

// Matches one modal against the front of the queue only, which is what enforces the order. On a
// match the entry is copied to out and removed. On a mismatch it stays queued, so a later modal
// can still meet it, and otherwise Verify reports it as well. The failures are non-fatal, so
// callers must supply a cancelling answer when this returns false.
bool TModalResponder::take(const std::string& kind, const std::string& what, Expectation& out)
{
    if (queue_.empty()) {
        unexpected_.push_back(kind + ": " + what);
        ADD_FAILURE() << "unexpected modal " << kind << ": " << what;
        return false;
    }
    const Expectation& e = queue_.front();
    bool match = e.Kind == kind;
    if (match && kind == "form") match = e.Key == what;
    if (match && kind == "message") match = what.find(e.Key) != std::string::npos;
    if (!match) {
        unexpected_.push_back(kind + ": " + what);
        ADD_FAILURE() << "expected modal " << e.Kind << " \"" << e.Key << "\" but got " << kind << ": " << what;
        return false;
    }
    // Copied before the pop because e refers to the element being removed. The entry is gone
    // before the caller runs its action, so a modal opened from inside that action is matched
    // against the next entry.
    out = queue_.front();
    queue_.pop_front();
    return true;
}

std::vector<std::string> ControlsOutside(const TForm& form)
{
    std::vector<std::string> out;
    for (const auto& o : karst::ui::Internal::ControlsOutsideParents(&form)) {
        const QRect& g = o.Geometry;
        // The finished line also serves as the key by which checkLayout recognises a repeat, so it
        // carries the form class, control name and geometry.
        out.push_back(form.ClassName() + ": " + (o.Control->Name.empty() ? std::string("(unnamed)") : o.Control->Name) +
                      " (" + o.Control->ClassName() + ") at " + std::to_string(g.x()) + "," + std::to_string(g.y()) +
                      " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
                      " reaches outside its parent's " + std::to_string(o.Parent.width()) + "x" +
                      std::to_string(o.Parent.height()));
    }
    return out;
}

namespace {
// Every form a test opens shows all of its controls.
void checkLayout(const TForm& form, std::vector<std::string>& reported)
{
    for (const std::string& fault : ControlsOutside(form)) {
        // A form is checked several times during a test, so a line already reported is skipped. A
        // control that is still outside but has moved gives a different line and is reported
        // again.
        if (std::find(reported.begin(), reported.end(), fault) != reported.end()) continue;
        reported.push_back(fault);
        ADD_FAILURE() << fault;
    }
}
} // namespace

// Stands in for the modal loop: check the layout, take the expectation, run its action, then
// settle ModalResult and try to close. Each path ends with a ModalResult other than mrNone. A form
// is recorded in seen_ only after its action, so modals opened by that action come before it in
// Seen().
void TModalResponder::RunModalForm(TForm& form)
{
    std::string cls = form.ClassName();
    checkLayout(form, layoutFaults_);
    // The caption is captured here, before the action can change it.
    TSeenModal seen{"form", cls, form.Caption, {}, 0, 0};
    Expectation e;
    if (!take("form", cls, e)) {
        form.ModalResult = mrCancel;
        seen.Answer = mrCancel;
        seen_.push_back(seen);
        return;
    }
    try {
        if (e.Action) e.Action(form);
        // Skipped when the action throws, because control goes straight to the handler, which
        // cancels the form.
        if (e.Result != mrNone) form.ModalResult = e.Result;
    } catch (const std::exception& ex) {
        ADD_FAILURE() << "the responder's action on " << cls << " raised: " << ex.what();
        form.ModalResult = mrCancel;
    }
    // The action may have revealed, moved or resized controls, so a form that is still visible is
    // checked a second time.
    if (form.GetVisible()) checkLayout(form, layoutFaults_);
    if (form.ModalResult == mrNone) {
        ADD_FAILURE() << cls << " is still open after the responder's action (no ModalResult)";
        form.ModalResult = mrCancel;
    } else if (!form.CloseModalCheck()) {
        ADD_FAILURE() << cls << " refused to close with ModalResult " << int(form.ModalResult);
    }
    seen.Answer = form.ModalResult;
    seen_.push_back(seen);
}

int TModalResponder::MessageBox(const karst::ui::TMessageBoxRequest& rq)
{
    TSeenModal seen{"message", {}, rq.Caption, rq.Text, rq.Flags, 0};
    Expectation e;
    int answer;
    if (!take("message", rq.Text, e)) {
        // An unexpected box gets a button that its type really offers: OK for MB_OK, No for
        // MB_YESNO, Abort for MB_ABORTRETRYIGNORE, and Cancel for the remaining types. MB_TYPEMASK
        // strips the icon and default-button bits first, so MB_YESNO with an icon still gives
        // IDNO.
        unsigned type = rq.Flags & MB_TYPEMASK;
        answer = type == MB_OK ? IDOK : type == MB_YESNO ? IDNO : type == MB_ABORTRETRYIGNORE ? IDABORT : IDCANCEL;
    } else {
        answer = e.Check ? e.Check(rq) : e.Result;
    }
    seen.Answer = answer;
    seen_.push_back(seen);
    return answer;
}

bool TModalResponder::FileDialog(karst::ui::TFileDialogRequest& rq)
{
    TSeenModal seen{"file", {}, rq.Title, rq.FileName, 0, 0};
    Expectation e;
    // take() must come first in the condition, so that an entry with an empty name is consumed and
    // then cancels the dialog without failing the test. The title, or the proposed name if there
    // is none, only serves the failure text.
    bool ok = take("file", rq.Title.empty() ? rq.FileName : rq.Title, e) && !e.Key.empty();
    if (ok) {
        // With MustExist set, a name that is not on disk fails the test and cancels the dialog.
        // rq.FileName then keeps the proposed name.
        if (rq.MustExist && !std::filesystem::exists(e.Key)) {
            ADD_FAILURE() << "the open dialog requires an existing file, and " << e.Key << " is not there";
            ok = false;
        } else {
            rq.FileName = e.Key;
        }
    }
    seen.Answer = ok ? IDOK : IDCANCEL;
    seen_.push_back(seen);
    return ok;
}

bool TModalResponder::OpenDocument(const std::string& target)
{
    // Opening a document needs no expectation. The target is just recorded for OpenedDocuments()
    // and reported as opened.
    opened_.push_back(target);
    return true;
}

void TModalResponder::Verify()
{
    for (const Expectation& e : queue_) ADD_FAILURE() << "expected modal " << e.Kind << " \"" << e.Key << "\" never appeared";
    // Emptied so that a second call does not report the same entries again.
    queue_.clear();
}

void TModalResponder::CheckShownForms()
{
    // Screen is tested in the loop condition, so without a screen object nothing is checked.
    // Hidden forms are skipped, and faults already reported for a modal form are not repeated.
    for (int i = 0; Screen && i < Screen->FormCount(); ++i) {
        TForm* f = Screen->Forms(i);
        if (f && f->GetVisible()) checkLayout(*f, layoutFaults_);
    }
}

void TModalResponder::Reset()
{
    // Forgetting the reported faults lets the same layout fault fail the test again after a reset.
    layoutFaults_.clear();
    queue_.clear();
    seen_.clear();
    opened_.clear();
    unexpected_.clear();
}

// ---- fixture -------------------------------------------------------------------
TApplication* TestApplication()
{
    // The static initialiser runs once, and later calls return the same pointer. The object is not
    // deleted here.
    static TApplication* app = [] {
        // Qt picks its platform plugin when the application object is constructed, so the variable
        // has to be set before that. A value already in the environment wins, which lets a run use
        // a real display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new TApplication();
        a->Title = "云杉测试";
        return a;
    }();
    return app;
}

void UiTest::SetUp()
{
    TestApplication();
    // The hook points into the fixture object, so TearDown has to remove it before the fixture is
    // destroyed.
    karst::ui::SetModalHook(&Modal);
}

void UiTest::TearDown()
{
    // Pending events are handled while the hook is still installed, so a modal they open reaches
    // the responder. Verify comes afterwards, and only then is the hook removed.
    ProcessEvents();
    Modal.CheckShownForms();
    Modal.Verify();
    karst::ui::SetModalHook(nullptr);
    // Screen outlives the single test, so a cursor left changed would carry over into the next
    // one.
    if (Screen) Screen->Cursor = crDefault;
}

// ---- input -------------------------------------------------------------------------
namespace {
// Finds the widget that would really receive the keys. An editable combo box and a spin box pass
// typing to an inner line edit, and a form passes it to its focused descendant. A combo box
// without an edit, or a form with no focus inside it, gets the keys itself.
QWidget* keyTarget(TControl* c)
{
    QWidget* w = c->Widget();
    if (auto* combo = dynamic_cast<QComboBox*>(w); combo && combo->lineEdit()) return combo->lineEdit();
    if (auto* spin = dynamic_cast<QAbstractSpinBox*>(w)) {
        // The lineEdit() accessor of QAbstractSpinBox is protected, so the edit is looked up as a
        // child.
        if (auto* le = spin->findChild<QLineEdit*>()) return le;
    }
    if (auto* f = dynamic_cast<TForm*>(c)) {
        QWidget* fw = f->FrameWidget()->window()->focusWidget();
        if (fw && f->isAncestorOf(fw)) return fw;
    }
    return w;
}

void sendKey(QWidget* target, int qtKey, Qt::KeyboardModifiers mods, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    // sendEvent delivers synchronously, so the key handlers have run when this function returns.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(target, &release);
}

Qt::KeyboardModifiers modsOf(TShiftState s)
{
    // Only Shift, Ctrl and Alt are carried over; other members of the set have no effect on the
    // key event.
    Qt::KeyboardModifiers m;
    if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
    if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
    if (s.Contains(ssAlt)) m |= Qt::AltModifier;
    return m;
}
} // namespace

void TypeText(TControl* control, const std::string& text)
{
    if (!control) {
        ADD_FAILURE() << "TypeText on a missing control";
        return;
    }
    QWidget* target = keyTarget(control);
    // Walks code points rather than bytes or UTF-16 units, so a character outside the basic plane
    // is still one key press. The target is chosen once, so a focus change while typing does not
    // redirect the rest.
    for (char32_t ch : Q(text).toUcs4()) {
        int key = 0;
        // Both cases share one key code and the text carries the case: 'b' and 'B' both give Key_A
        // + 1. Non-ASCII characters keep key 0 and arrive through the text alone.
        if (ch >= 'a' && ch <= 'z') key = Qt::Key_A + int(ch - 'a');
        else if (ch >= 'A' && ch <= 'Z') key = Qt::Key_A + int(ch - 'A');
        else if (ch >= '0' && ch <= '9') key = Qt::Key_0 + int(ch - '0');
        else if (ch == ' ') key = Qt::Key_Space;
        else if (ch < 0x80) key = int(ch);
        if (ch == '\n') {
            // A real Return key carries "\r", not "\n", so a line break is sent that way.
            sendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            continue;
        }
        sendKey(target, key, Qt::NoModifier, QString::fromUcs4(&ch, 1));
    }
}

void PressKeyOn(QWidget* target, WORD key, TShiftState shift)
{
    int qk = karst::ui::QtKeyOf(key);
    QString text;
    // Qt edits insert the event's text rather than the key code, so the text has to be supplied
    // along with the key. Letters with Ctrl or Alt get no text, so they act as shortcuts. Virtual
    // key codes of letters are upper-case ASCII, and adding 32 gives lower case: 65 becomes 97,
    // 'a'.
    if (key == VK_RETURN) text = QStringLiteral("\r");
    else if (key == VK_ESCAPE) text = QString(QChar(0x1b));
    else if (key == VK_TAB) text = QStringLiteral("\t");
    else if (key == VK_BACK) text = QString(QChar(0x08));
    else if (key == VK_SPACE) text = QStringLiteral(" ");
    else if (key >= 'A' && key <= 'Z' && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt))
        text = QString(QChar(shift.Contains(ssShift) ? key : key + 32));
    else if (key >= '0' && key <= '9' && !shift.Contains(ssCtrl)) text = QString(QChar(key));
    sendKey(target, qk, modsOf(shift), text);
}

void PressKey(TControl* control, WORD key, TShiftState shift) { PressKeyOn(keyTarget(control), key, shift); }

void ClickAt(TControl* control, int x, int y, TMouseButton button)
{
    QWidget* w = control->Widget();
    // A scroll area receives its mouse events on the viewport, so x and y count from the
    // viewport's corner.
    if (auto* area = dynamic_cast<QAbstractScrollArea*>(w)) w = area->viewport();
    Qt::MouseButton b = button == mbRight ? Qt::RightButton : button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
    QPointF pos(x, y);
    QPointF global = w->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // Qt's button state on a release excludes the button just let go, hence NoButton here and b in
    // the press.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void Click(TControl* control)
{
    if (!control) {
        ADD_FAILURE() << "Click on a missing control";
        return;
    }
    // Events sent directly could reach a control that a user cannot click, so this is checked
    // first. A control both disabled and hidden is reported as disabled.
    if (!control->GetEnabled() || !control->GetVisible()) {
        ADD_FAILURE() << "Click on " << control->Name << " (" << control->ClassName() << "), which is "
                      << (control->GetEnabled() ? "hidden" : "disabled");
        return;
    }
    // click() does not depend on a position. A mouse click in the middle of a wide check box could
    // land beyond its label, where Qt ignores it.
    if (auto* b = dynamic_cast<QAbstractButton*>(control->Widget())) {
        b->click();
        return;
    }
    QWidget* w = control->Widget();
    ClickAt(control, w->width() / 2, w->height() / 2);
}

void Click(TMenuItem* item)
{
    if (!item) {
        ADD_FAILURE() << "Click on a missing menu item";
        return;
    }
    if (!item->GetEnabled() || !item->GetVisible()) {
        ADD_FAILURE() << "Click on menu item " << item->GetCaption() << ", which is disabled or hidden";
        return;
    }
    item->Click();
}

void DoubleClick(TControl* control, int x, int y)
{
    QWidget* w = control->Widget();
    if (auto* area = dynamic_cast<QAbstractScrollArea*>(w)) w = area->viewport();
    // Each negative coordinate is replaced on its own by the middle of that axis: in a widget 120
    // wide, x = -1 becomes 60.
    QPointF pos(x < 0 ? w->width() / 2 : x, y < 0 ? w->height() / 2 : y);
    QPointF global = w->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    // Qt replaces the second press of a double click with this event, so the full sequence is
    // press, release, double click, release.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QApplication::sendEvent(w, &release);
}

void SelectItem(TComboBox* box, int index) { box->SelectByUser(index); }
void SelectItem(TListBox* box, int index) { box->ClickItem(index); }

void Focus(TControl* control)
{
    QWidget* win = control->Widget()->window();
    if (!win->isVisible()) win->show();
    win->activateWindow();
    // Activation arrives as an event and has to be handled before SetFocus, since a widget gets
    // the keyboard focus only in an active window. The second call delivers the focus events.
    ProcessEvents();
    control->SetFocus();
    ProcessEvents();
}

void ProcessEvents()
{
    if (Application) Application->ProcessMessages();
}

QImage Snapshot(TControl* control)
{
    QWidget* w = control->Widget();
    // A form is grabbed as a whole, through its own widget rather than the one Widget() returns.
    if (auto* f = dynamic_cast<TForm*>(control)) w = f;
    if (!w->isVisible()) {
        w->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    w->ensurePolished();
    return w->grab().toImage();
}

std::string SaveSnapshot(TControl* control, const std::string& name)
{
    std::string dir = std::getenv("KARST_SNAPSHOT_DIR") ? std::getenv("KARST_SNAPSHOT_DIR")
                                                        : S(QDir::tempPath()) + "/karst-ui-snapshots";
    // Creates missing parent folders too and accepts a folder that already exists. Saving under
    // the same name replaces the earlier picture.
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + name + ".png";
    if (!Snapshot(control).save(Q(path), "PNG")) {
        ADD_FAILURE() << "could not write the snapshot " << path;
        return {};
    }
    return path;
}

} // namespace karst::uitest
