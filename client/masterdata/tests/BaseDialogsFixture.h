// The record dialogs driven end to end: a fresh demo account set per test,
// the real server in process, the dialogs offscreen. The fixture counts the
// calls of the save procedures (so a test can tell that the client refused
// before asking the server), stands in for the base-record picker and the
// attachment/contact windows, and can put a base list in a main window to
// see which lists a save refreshes.
#pragma once

#include "testing/ClientUiFixture.h"

#include "KarstHelp.h"
#include "KarstLabelCtrls.h"
#include "KarstTypes.h"
#include "uOpeners.h"
#include "uSysComn.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace masterdatatest {

// Calls of the base-record save procedures since the program started.
int SaveCalls();

// A base tree list as the refresh finds it.
class FakeBaseList : public TForm, public TBaseListRefresh {
public:
    FakeBaseList(TComponent* owner, char kind) : TForm(owner), kind_(kind) { FormStyle = fsMDIChild; }
    std::string ClassName() const override { return "TfrmBaseList"; }
    char BaseListKind() const override { return kind_; }
    void ReloadCurrentLevel() override { ++Reloads; }
    int Reloads = 0;

private:
    char kind_;
};

class BaseDialogTest : public karst::testing::ClientUiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One record through "d_BaseOne;1": column -> text (empty when none).
    std::map<std::string, std::string> One(char mode, const std::string& id);
    std::string Text(const std::string& sql);
    long long Int(const std::string& sql);
    // Row count, SonNum total and (goods) the greatest Rec of a tree table.
    std::string Fingerprint(const std::string& table);

    // Sets a control of the form by name: button edits take the text (a
    // "name|id" value sets a picked record), memos the text, combo boxes
    // the item index (a number) or the text, check boxes "1"/"0", dates
    // "yyyy-mm-dd".
    static void Put(TForm& f, const std::string& control, const std::string& value);
    static std::string Shown(TForm& f, const std::string& control);
    static void ClickButton(TForm& f, const std::string& name);

    // A main window with a base list of each given kind.
    void OpenLists(const std::string& kinds);
    int Reloads(char kind) const;

    // The picker's answer: the records it hands back, and what it was asked.
    std::vector<TCRecord> PickerAnswer;
    std::vector<int> PickerKinds;
    std::vector<TSubjectType> PickerFilters;
    // What "OpenAttachments"/"OpenContacts" were called with:
    // opener, table, id, name, mode.
    std::vector<std::vector<std::string>> FileCalls;

private:
    TForm* main_ = nullptr;
    TForm* previousMain_ = nullptr;
    std::vector<FakeBaseList*> lists_;
};

} // namespace masterdatatest
