/*
 * Lets the user choose, for each kind of base record, which values may repeat, and stores the
 * choice through d_GetBasicConfig. Between loading and saving the rules live in the Rules array:
 * picking a tree node shows the rule of that kind, a click on a radio button changes only the
 * array, and the save button writes the whole array. LoadRules has to run before SelectKind, which
 * does nothing until a valid row has been read.
 */
#include "uBaseConfigSet.h"

#include "KarstToolBar.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uMsgDlg.h"
#include "uSystemSetSave.h"

#include "platform/core/Format.h"

#include <memory>

using namespace karst::system;

namespace {
// The position is the key: it is the tree node index, the index into Rules and the sNo of the
// stored row, so another order would attach rules to the wrong kinds.
const char* const KindNames[TfrmBaseConfigSet::KindCount] = {"会计科目", "往来单位", "职员", "仓库",
                                                             "部门",     "地区",     "商品"};
}

TfrmBaseConfigSet::TfrmBaseConfigSet(TComponent* AOwner) : TfrmDialogParent(AOwner)
{
    SetDialogTitle("基本信息规则设置");
    Caption = "基本信息规则设置";
    tvKinds = new TTreeView(this);
    tvKinds->Name = "tvKinds";
    tvKinds->Parent = MainPanle;
    tvKinds->SetBounds(10, 10, 130, 220);
    for (int i = 0; i < KindCount; ++i)
        tvKinds->Items->Add(nullptr, KindNames[i]);
    tvKinds->OnChange = [this](TObject*, TTreeNode* node) {
        if (node)
            SelectKind(node->Index());
    };
    rgRule = new TRadioGroup(this);
    rgRule->Name = "rgRule";
    rgRule->Parent = MainPanle;
    rgRule->Caption = "规则";
    rgRule->Items->Add("全名和编号都不能相同");
    rgRule->Items->Add("编号可以相同");
    rgRule->Items->Add("全名可以相同");
    rgRule->SetBounds(150, 10, 220, 120);
    rgRule->OnClick = [this](TObject*) { RuleClick(); };

    auto button = [this](const char* name, const char* caption, int left) {
        auto* b = new TSBitbtn(this);
        b->Name = name;
        b->Parent = BottomPanle;
        b->Caption = caption;
        b->SetBounds(left, 8, 75, 25);
        return b;
    };
    // Each button is 75 wide with a gap of 8, hence the offsets 75, 75 + 83 = 158 and 158 + 83 =
    // 241 from the right margin.
    const int right = ClientWidth() - 10;
    btnHelp = button("btnHelp", "帮助", right - 241);
    btnSave = button("btnSave", "保存", right - 158);
    btnQuit = button("btnQuit", "退出", right - 75);
    btnQuit->ModalResult = mrCancel;
    btnQuit->Cancel = true;
    btnSave->OnClick = [this](TObject*) { SaveRules(); };
    btnHelp->OnClick = [this](TObject*) { ShowModuleHelp(); };
}

void TfrmBaseConfigSet::LoadRules()
{
    TSClientDataSet ds;
    const int result = DmOpenProc("d_GetBasicConfig", {"@cPubLib", "@cMode", "@lMode", "@TypeID", "@UserCode", "@FullName"},
                                  {Variant(""), Variant("R"), Variant(0), Variant(""), Variant(""), Variant("")}, &ds);
    RowsLoaded = false;
    if (result < 0)
        return;
    // A row with sNo 4 and Kind 2 sets Rules[4] to 2. One accepted row is enough to set
    // RowsLoaded.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int no = ds.FieldByName("sNo")->AsInteger();
        const int kind = ds.FieldByName("Kind")->AsInteger();
        // rows for kinds the dialog does not know are left out
        if (no < 0 || no >= KindCount || kind < 0 || kind > 2)
            continue;
        Rules[static_cast<std::size_t>(no)] = kind;
        RowsLoaded = true;
    }
}

void TfrmBaseConfigSet::SelectKind(int kind)
{
    if (!RowsLoaded || kind < 0 || kind >= KindCount)
        return;
    // While the flag is set RuleClick ignores clicks, so showing a rule is not taken for a choice
    // by the user.
    selecting_ = true;
    CurrentKind = kind;
    rgRule->ItemIndex = Rules[static_cast<std::size_t>(kind)];
    // Codes may not be allowed to repeat for kind 0 (会计科目), so that button is disabled there and
    // enabled again for the other kinds.
    if (QRadioButton* codes = rgRule->Buttons(1))
        codes->setEnabled(kind != 0);
    selecting_ = false;
}

void TfrmBaseConfigSet::RuleClick()
{
    if (selecting_ || rgRule->ItemIndex < 0)
        return;
    Rules[static_cast<std::size_t>(CurrentKind)] = rgRule->ItemIndex;
}

bool TfrmBaseConfigSet::SaveRules()
{
    std::vector<std::string> st;
    // Kind 3 with rule 1 gives @cPubLib='3' and @lMode=1; mode 'W' writes where LoadRules used 'R'
    // to read.
    for (int i = 0; i < KindCount; ++i)
        st.push_back(" EXEC d_GetBasicConfig @cPubLib='" + IntToStr(i) + "', @cMode='W', @lMode=" +
                     IntToStr(Rules[static_cast<std::size_t>(i)]) + ", @TypeID='', @UserCode='', @FullName=''");
    try {
        DmExecuteSQL(JoinStatements(st));
    } catch (const std::exception&) {
        ShowMsgDlg("保存失败!", "提示", mkInformation, {mbOK});
        return false;
    }
    ShowMsgDlg("保存成功!", "提示", mkInformation, {mbOK});
    return true;
}

void OpenBaseConfigSet()
{
    auto dlg = std::make_unique<TfrmBaseConfigSet>(nullptr);
    dlg->LoadRules();
    dlg->SelectKind(0);
    if (TTreeNode* first = dlg->tvKinds->Items->GetFirstNode())
        dlg->tvKinds->Selected = first;
    dlg->ShowModal();
}
