#include "BaseDialogsFixture.h"

#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uSelectBase.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/sql/Procedures.h"

#include <atomic>

namespace masterdatatest {
namespace {

std::atomic<int> saveCalls{0};

// Every save procedure of the dialogs counts its calls and then runs as it
// is; a full name "返回码<n>" makes it answer n without writing anything, with
// "某类" in @Msg, so that the dialogs' messages for every code can be seen.
const bool counted = karst::testing::AddTestProcedures([](karst::sql::ProcedureRegistry& r) {
    for (const char* name : {"d_BAS_insertG", "d_BAS_InsertE", "d_BAS_InsertU", "d_BAS_InsertB", "d_BAS_InsertA",
                             "D_BAS_insertD", "D_BAS_insertS", "D_BAS_insertP", "D_BAS_insertT"}) {
        const karst::sql::ProcedureDef* def = r.find(name);
        if (!def) continue;
        karst::sql::ProcedureDef copy = *def;
        copy.body = [body = def->body](karst::sql::ProcCall& c) {
            ++saveCalls;
            const Variant& full = c["@FullName"];
            const std::string text = full.isEmptyOrNull() ? std::string() : full.toString();
            const std::string prefix = "返回码";
            if (text.rfind(prefix, 0) == 0) {
                c.set("@Msg", Variant("某类"));
                return std::stoi(text.substr(prefix.size()));
            }
            return body(c);
        };
        r.add(std::move(copy));
    }
});

} // namespace

int SaveCalls() { return saveCalls.load(); }

void BaseDialogTest::SetUp()
{
    ClientUiTest::SetUp();
    TOpenerTable::Instance().Register(SelectBaseOpenerName, [this](const TOpenerArgs& a) {
        auto* request = static_cast<TSelectBaseRequest*>(a.Params);
        PickerKinds.push_back(request->PickKind);
        PickerFilters.push_back(request->AccountFilter);
        request->Result = PickerAnswer;
        return !PickerAnswer.empty();
    });
    for (const char* opener : {"OpenAttachments", "OpenContacts"}) {
        const std::string name = opener;
        TOpenerTable::Instance().Register(opener, [this, name](const TOpenerArgs& a) {
            FileCalls.push_back({name, a.Params ? *static_cast<std::string*>(a.Params) : std::string(),
                                 a.Text1 ? *a.Text1 : std::string(), a.Text2 ? *a.Text2 : std::string(),
                                 std::string(1, a.Kind)});
            return true;
        });
    }
}

void BaseDialogTest::TearDown()
{
    TOpenerTable::Instance().Unregister(SelectBaseOpenerName);
    TOpenerTable::Instance().Unregister("OpenAttachments");
    TOpenerTable::Instance().Unregister("OpenContacts");
    if (main_) {
        Application->SetMainForm(previousMain_);
        delete main_;
        main_ = nullptr;
        lists_.clear();
    }
    ClientUiTest::TearDown();
}

std::map<std::string, std::string> BaseDialogTest::One(char mode, const std::string& id)
{
    TSClientDataSet ds;
    DmOpenProc("d_BaseOne;1", {"@cMode", "@szID"}, {Variant(std::string(1, mode)), Variant(id)}, &ds);
    std::map<std::string, std::string> out;
    if (ds.IsEmpty()) return out;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* f = ds.Fields(i);
        if (!out.count(f->FieldName())) out[f->FieldName()] = f->IsNull() ? std::string() : f->AsString();
    }
    return out;
}

std::string BaseDialogTest::Text(const std::string& sql)
{
    const Variant v = Scalar(sql);
    return v.isEmptyOrNull() ? std::string() : v.toString();
}

long long BaseDialogTest::Int(const std::string& sql)
{
    const Variant v = Scalar(sql);
    return v.isEmptyOrNull() ? 0 : v.toInt64();
}

std::string BaseDialogTest::Fingerprint(const std::string& table)
{
    std::string f = Text("select count(*) || '/' || sum(SonNum) || '/' || max(Id) from " + table);
    if (table == "d_Goods") f += "/" + Text("select max(Rec) from d_Goods");
    return f;
}

void BaseDialogTest::Put(TForm& f, const std::string& control, const std::string& value)
{
    TComponent* c = f.FindComponent(control);
    ASSERT_NE(c, nullptr) << control;
    if (auto* e = dynamic_cast<TSLabelBtnEdit*>(c)) {
        const auto bar = value.find('|');
        if (bar == std::string::npos) {
            e->Text = value;
        } else {
            e->Text = value.substr(0, bar);
            e->LastText = value.substr(0, bar);
            e->Typeid = value.substr(bar + 1);
        }
    } else if (auto* m = dynamic_cast<TSLabelMemo*>(c)) {
        m->Text = value;
    } else if (auto* b = dynamic_cast<TSLabelComboBox*>(c)) {
        if (b->Style == csDropDownList)
            b->ItemIndex = std::stoi(value);
        else
            b->Text = value;
    } else if (auto* x = dynamic_cast<TCheckBox*>(c)) {
        x->Checked = value == "1";
    } else if (auto* d = dynamic_cast<TSLabelDate*>(c)) {
        d->Date = StrToDate(value);
    } else {
        FAIL() << "no way to set " << control;
    }
}

std::string BaseDialogTest::Shown(TForm& f, const std::string& control)
{
    TComponent* c = f.FindComponent(control);
    if (!c) return "<none: " + control + ">";
    if (auto* e = dynamic_cast<TSLabelBtnEdit*>(c)) {
        const std::string id = e->Typeid;
        return id.empty() ? std::string(e->Text) : std::string(e->Text) + "|" + id;
    }
    if (auto* m = dynamic_cast<TSLabelMemo*>(c)) return m->Text;
    if (auto* b = dynamic_cast<TSLabelComboBox*>(c))
        return b->Style == csDropDownList ? std::to_string(int(b->ItemIndex)) : std::string(b->Text);
    if (auto* x = dynamic_cast<TCheckBox*>(c)) return x->Checked ? "1" : "0";
    if (auto* d = dynamic_cast<TSLabelDate*>(c)) return FormatDateTime("yyyy-mm-dd", d->Date);
    return "<unknown: " + control + ">";
}

void BaseDialogTest::ClickButton(TForm& f, const std::string& name)
{
    auto* b = f.Find<TSBitbtn>(name);
    ASSERT_NE(b, nullptr) << name;
    karst::uitest::Click(b);
}

void BaseDialogTest::OpenLists(const std::string& kinds)
{
    previousMain_ = Application->MainForm();
    main_ = new TForm(nullptr);
    main_->FormStyle = fsMDIForm;
    Application->SetMainForm(main_);
    main_->Show();
    for (char k : kinds) {
        auto* list = new FakeBaseList(main_, k);
        list->Show();
        lists_.push_back(list);
    }
}

int BaseDialogTest::Reloads(char kind) const
{
    int n = 0;
    for (const FakeBaseList* l : lists_)
        if (l->BaseListKind() == kind) n += l->Reloads;
    return n;
}

} // namespace masterdatatest
