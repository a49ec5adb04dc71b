// The test harness of the window layer.
//
// UiTest is a GoogleTest fixture with an offscreen application and a modal
// responder queue. A test says, in order, which modal form, message box or
// file dialog it expects next and how to answer it; ShowModal and the
// message box then never enter a nested event loop:
//
//     Modal.ExpectForm("TfrmLogin", [](TForm& f) {
//         TypeText(f.Find<TEdit>("edtUser"), "admin");
//         Click(f.Find<TButton>("btnOk"));            // sets ModalResult
//     });
//     Modal.ExpectMessage("密码错误", IDOK);
//     main->Login();
//
// Anything modal that was not expected fails the test (and is cancelled),
// and so does an expectation left over at the end of the test.
#pragma once
#include "Ui.h"
#include <gtest/gtest.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace karst::uitest {

struct TSeenModal {
    std::string Kind;        // "form", "message", "file"
    std::string ClassName;   // forms
    std::string Caption;
    std::string Text;        // message text, or the proposed file name
    unsigned Flags = 0;      // message box flags
    int Answer = 0;
};

class TModalResponder : public karst::ui::TModalHook {
public:
    using FormAction = std::function<void(TForm&)>;
    // The next modal window is a form of this class; the action drives it
    // and leaves its ModalResult set (usually by clicking a button).
    TModalResponder& ExpectForm(const std::string& className, FormAction action);
    // The next modal window is a form of this class; it is answered with
    // `modalResult` after the optional action.
    TModalResponder& AnswerForm(const std::string& className, int modalResult, FormAction action = nullptr);
    // The next modal window is a message box whose text contains `textPart`.
    TModalResponder& ExpectMessage(const std::string& textPart, int answer = IDOK);
    // As above; `check` sees the whole request and returns the answer.
    TModalResponder& ExpectMessage(const std::string& textPart, std::function<int(const karst::ui::TMessageBoxRequest&)> check);
    // The next modal window is an open or save dialog; an empty name cancels it.
    TModalResponder& ExpectFileDialog(const std::string& fileName);

    const std::vector<TSeenModal>& Seen() const { return seen_; }
    const std::vector<std::string>& OpenedDocuments() const { return opened_; }
    const std::vector<std::string>& Unexpected() const { return unexpected_; }
    int Pending() const { return int(queue_.size()); }
    // Fails the test for every expectation not met; empties the queue.
    void Verify();
    // Fails the test for every control of a shown form that reaches outside
    // its parent's client area (modal forms are checked as they run).
    void CheckShownForms();
    void Reset();

    void RunModalForm(TForm& form) override;
    int MessageBox(const karst::ui::TMessageBoxRequest& request) override;
    bool FileDialog(karst::ui::TFileDialogRequest& request) override;
    bool OpenDocument(const std::string& target) override;

private:
    struct Expectation {
        std::string Kind;
        std::string Key;   // class name or text part
        FormAction Action;
        int Result = 0;
        std::function<int(const karst::ui::TMessageBoxRequest&)> Check;
    };
    bool take(const std::string& kind, const std::string& what, Expectation& out);
    std::deque<Expectation> queue_;
    std::vector<TSeenModal> seen_;
    std::vector<std::string> opened_;
    std::vector<std::string> unexpected_;
    std::vector<std::string> layoutFaults_;
};

// The controls of the form that reach outside their parent's client area,
// one line each ("TfrmX: btnOk (TButton) at 400,8 75x25 reaches outside
// its parent's 394x41").
std::vector<std::string> ControlsOutside(const TForm& form);

// The offscreen application (created once per test program).
TApplication* TestApplication();

class UiTest : public ::testing::Test {
protected:
    UiTest() { TestApplication(); }
    void SetUp() override;
    void TearDown() override;
    TModalResponder Modal;
};

// ---- input helpers --------------------------------------------------------
// Types the text key by key into an edit, memo, editable combo box or spin
// edit (OnKeyPress and OnChange fire as for a user).
void TypeText(TControl* control, const std::string& text);
// Key down and up on the control (or the form's focused control).
void PressKeyOn(QWidget* target, WORD key, TShiftState shift = {});
void PressKey(TControl* control, WORD key, TShiftState shift = {});
// A left click in the middle of the control (buttons, check boxes, panels).
void Click(TControl* control);
void Click(TMenuItem* item);
void ClickAt(TControl* control, int x, int y, TMouseButton button = mbLeft);
void DoubleClick(TControl* control, int x = -1, int y = -1);
// A user's choice of an item.
void SelectItem(TComboBox* box, int index);
void SelectItem(TListBox* box, int index);
// Gives the control the focus (its form becomes the active window).
void Focus(TControl* control);
// Handles pending events and deferred deletes.
void ProcessEvents();

// Renders the control (or form) to a PNG file for inspection; returns the
// path (under $KARST_SNAPSHOT_DIR, else a temporary folder).
std::string SaveSnapshot(TControl* control, const std::string& name);
QImage Snapshot(TControl* control);

} // namespace karst::uitest
