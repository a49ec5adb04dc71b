#include "uLedgerConBox.h"

#include "KarstLabelCtrls.h"
#include "KarstOther.h"
#include "LedgerSummaryRows.h"
#include "ParamsList.h"
#include "uClientDataSet.h"
#include "uClientDM.h"
#include "uMsgDlg.h"

#include "platform/core/StrUtils.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace karst::ledger;

namespace {

constexpr int kBoxAccountPick = 1, kBoxLast = 2, kBoxBegin = 15, kBoxEnd = 16, kBoxLevelFrom = 44, kBoxLevelTo = 45,
              kBoxNoFrom = 45, kBoxNoTo = 46, kBoxAccount = 85,
              kBoxInclude = 42, kBoxOther = 43;

// The picked account id; a picker left blank reads back as no tree id
// ("", "0") or the root.
std::string ledgerPicked(const TParamsList& p, int kind)
{
    const std::string v = Trim(p.GetParamValue(kind));
    return v.size() < 5 || v == "00000" ? std::string() : v;
}

template <class Box>
bool ledgerRunBox(Box& box, TParamsList& list)
{
    box.BuildEditors();
    if (box.ShowModal() != mrOk)
        return false;
    box.ReadEditors();
    list.Assign(*box.Params);
    return true;
}

} // namespace

TfrmLedgerConBoxParent::TfrmLedgerConBoxParent(const TParamsList* list, const std::string& caption,
                                               std::function<std::string(const TParamsList&)> check)
    : TfrmCondBox(nullptr, list), Check(std::move(check))
{
    Caption = caption;
    btnOk->OnClick = [this](TObject*) { OkClick(); };
}

void TfrmLedgerConBoxParent::OkClick()
{
    ReadEditors();
    const std::string refusal = Check ? Check(*Params) : std::string();
    if (!refusal.empty()) {
        ShowMsgDlg(refusal, "", mkInformation, {mbOK});
        return;
    }
    btnOkClick(nullptr);
}

TfrmCWConBox::TfrmCWConBox(const TParamsList* list, char kind)
    : TfrmLedgerConBoxParent(list, "请选择查询条件",
                             [](const TParamsList& p) {
                                 return CheckLedgerCondition(ledgerPicked(p, kBoxAccountPick), p.GetParamCaption(kBoxAccountPick),
                                                             p.GetParamText(kBoxBegin), p.GetParamText(kBoxEnd));
                             }),
      BoxKind(kind)
{
    Name = "frmCWConBox";
}

void TfrmCWConBox::AddOwnControls(bool include, int otherIndex)
{
    int top = 8;
    for (const auto& e : Editors)
        if (e.Control && e.Control->Visible)
            top = std::max(top, e.Control->Top + e.Control->Height + 8);
    chkInclude = new TCheckBox(this);
    chkInclude->Name = "chkInclude";
    chkInclude->Parent = MainPanle;
    chkInclude->Caption = BoxKind == '3' ? "包括未签字凭证" : "包括未记账凭证";
    chkInclude->Checked = include;
    chkInclude->SetBounds(72, top, 200, 22);
    cobOther = new TComboBox(this);
    cobOther->Name = "cobOther";
    cobOther->Parent = MainPanle;
    cobOther->Style = csDropDownList;
    for (const char* item : {"不展开", "按编号展开", "按编号+全名展开"})
        cobOther->Items->Add(item);
    cobOther->ItemIndex = otherIndex < 0 || otherIndex > 2 ? 0 : otherIndex;
    cobOther->SetBounds(72, top + 28, 200, 22);
    // Kind '0' (the detail ledger) has no counter-account choice.
    cobOther->Visible = BoxKind != '0';
    const int needed = top + 28 + 22 + 90;
    if (static_cast<int>(Height) < needed)
        Height = needed;
}

TfrmSConbox::TfrmSConbox(const TParamsList* list)
    : TfrmLedgerConBoxParent(list, "查询条件", [](const TParamsList& p) {
          return CheckSearchCondition(p.GetParamText(kBoxNoFrom), p.GetParamText(kBoxNoTo), p.GetParamText(kBoxBegin),
                                      p.GetParamText(kBoxEnd));
      })
{
    Name = "frmSConbox";
}

TfrmZConbox::TfrmZConbox(const TParamsList* list, char kind)
    : TfrmLedgerConBoxParent(list, "查询条件",
                             [](const TParamsList& p) {
                                 int to = static_cast<int>(StrToIntLoose(p.GetParamValue(kBoxLevelTo)));
                                 if (to == 0)
                                     to = 8;
                                 return CheckRangeCondition(static_cast<int>(StrToIntLoose(p.GetParamValue(kBoxLevelFrom))), to,
                                                            p.GetParamText(kBoxBegin), p.GetParamText(kBoxEnd),
                                                            ledgerPicked(p, kBoxAccountPick), ledgerPicked(p, kBoxLast));
                             }),
      BoxKind(kind)
{
    Name = "frmZConbox";
}

bool AskLedgerCondition(char kind, TParamsList& conditions)
{
    // The box picks the account as a chart account (kind 1); the books keep
    // it under kind 85.
    TParamsList box;
    box.AddTerm(kBoxAccountPick, conditions.GetParamCaption(kBoxAccount).empty() ? "会计科目" : conditions.GetParamCaption(kBoxAccount),
                conditions.GetParamText(kBoxAccount), conditions.GetParamValue(kBoxAccount));
    box.AddTerm(kBoxBegin, "开始时间", conditions.GetParamText(kBoxBegin), conditions.GetParamValue(kBoxBegin));
    box.AddTerm(kBoxEnd, "结束时间", conditions.GetParamText(kBoxEnd), conditions.GetParamValue(kBoxEnd));
    box.SetEditKind(kBoxAccountPick, 2); // the account picker
    box.SetEditKind(kBoxBegin, 6);
    box.SetEditKind(kBoxEnd, 6);
    TfrmCWConBox dialog(&box, kind);
    dialog.BuildEditors();
    dialog.AddOwnControls(conditions.GetParamValue(kBoxInclude) == "1",
                          static_cast<int>(StrToIntLoose(conditions.GetParamValue(kBoxOther))));
    if (dialog.ShowModal() != mrOk)
        return false;
    dialog.ReadEditors();
    box.Assign(*dialog.Params);
    const bool include = dialog.chkInclude->Checked;
    conditions.SetParamValue(kBoxInclude, include ? "1" : "0");
    conditions.SetParamText(kBoxInclude, include ? "是" : "否");
    if (conditions.FindTerm(kBoxOther)) {
        const int i = dialog.cobOther->ItemIndex < 0 ? 0 : dialog.cobOther->ItemIndex;
        conditions.SetParamValue(kBoxOther, std::to_string(i));
        conditions.SetParamText(kBoxOther, std::string(dialog.cobOther->Items->Strings(i)));
    }
    conditions.SetParamValue(kBoxAccount, box.GetParamValue(kBoxAccountPick));
    conditions.SetParamText(kBoxAccount, box.GetParamText(kBoxAccountPick));
    for (int k : {kBoxBegin, kBoxEnd}) {
        conditions.SetParamText(k, box.GetParamText(k));
        conditions.SetParamValue(k, box.GetParamText(k));
    }
    return true;
}

bool AskSearchCondition(TParamsList& conditions)
{
    // The voucher type and the three states are chosen from lists; the
    // dates are date edits, the records pickers, the numbers plain edits.
    struct Choice {
        int kind;
        const char* caption;
        std::vector<std::string> items, values;
    };
    std::vector<Choice> choices = {{42, "是否审核", {"所有凭证", "已审核凭证", "未审核凭证"}, {"0", "1", "2"}},
                                   {43, "是否记账", {"所有凭证", "已记账凭证", "未记账凭证"}, {"0", "1", "2"}},
                                   {44, "红字凭证", {"所有凭证", "非红字凭证", "红字凭证"}, {"0", "1", "2"}}};
    {
        Choice type{13, "凭证类型", {"所有凭证"}, {"0"}};
        TSClientDataSet ds;
        if (DmOpenSQL("select Id,FullName from d_cw_CountType order by Id", &ds) && ds.Active())
            for (ds.First(); !ds.Eof(); ds.Next()) {
                type.items.push_back(Trim(ds.FieldByName("FullName")->AsString()));
                type.values.push_back(ds.FieldByName("Id")->AsString());
            }
        choices.insert(choices.begin(), type);
    }
    TParamsList box;
    box.Assign(conditions);
    for (int k : {kBoxBegin, kBoxEnd})
        if (box.FindTerm(k))
            box.SetEditKind(k, 6);
    for (int k : {1, 4, 8, 10, 80, 81, 82})
        if (box.FindTerm(k))
            box.SetEditKind(k, 2);
    for (int k : {kBoxNoFrom, kBoxNoTo})
        if (box.FindTerm(k))
            box.SetEditKind(k, 8);
    for (const Choice& c : choices)
        if (box.FindTerm(c.kind))
            box.SetParamVisible(c.kind, false);
    TfrmSConbox dialog(&box);
    dialog.BuildEditors();
    int top = 8;
    for (const auto& e : dialog.Editors)
        if (e.Control && e.Control->Visible)
            top = std::max(top, e.Control->Top + e.Control->Height + 8);
    std::vector<TComboBox*> combos;
    for (const Choice& c : choices) {
        auto* label = new TLabel(&dialog);
        label->Parent = dialog.MainPanle;
        label->Caption = c.caption;
        label->SetBounds(12, top + 3, 60, 20);
        auto* combo = new TComboBox(&dialog);
        combo->Name = std::string("cobChoice") + std::to_string(c.kind);
        combo->Parent = dialog.MainPanle;
        combo->Style = csDropDownList;
        for (const auto& item : c.items)
            combo->Items->Add(item);
        int index = 0;
        const std::string value = conditions.GetParamValue(c.kind), text = conditions.GetParamText(c.kind);
        for (size_t i = 0; i < c.items.size(); ++i)
            if (c.values[i] == value || (value.empty() && c.items[i] == text))
                index = static_cast<int>(i);
        combo->ItemIndex = index;
        combo->SetBounds(72, top, 200, 22);
        combos.push_back(combo);
        top += 30;
    }
    if (static_cast<int>(dialog.Height) < top + 90)
        dialog.Height = top + 90;
    if (dialog.ShowModal() != mrOk)
        return false;
    dialog.ReadEditors();
    box.Assign(*dialog.Params);
    for (size_t i = 0; i < choices.size(); ++i) {
        const int index = std::max(0, static_cast<int>(combos[i]->ItemIndex));
        box.SetParamVisible(choices[i].kind, true);
        box.SetParamValue(choices[i].kind, choices[i].values[static_cast<size_t>(index)]);
        box.SetParamText(choices[i].kind, choices[i].items[static_cast<size_t>(index)]);
    }
    for (int k : {kBoxBegin, kBoxEnd})
        if (box.FindTerm(k))
            box.SetParamValue(k, box.GetParamText(k));
    conditions.Assign(box);
    return true;
}

bool AskRangeCondition(TParamsList& conditions, char kind)
{
    // The two accounts are picked from the chart, the dates in date edits.
    for (int k : {kBoxAccountPick, kBoxLast})
        if (conditions.FindTerm(k))
            conditions.SetEditKind(k, 2);
    for (int k : {kBoxBegin, kBoxEnd})
        if (conditions.FindTerm(k))
            conditions.SetEditKind(k, 6);
    TfrmZConbox dialog(&conditions, kind);
    if (!ledgerRunBox(dialog, conditions))
        return false;
    for (int k : {kBoxBegin, kBoxEnd})
        conditions.SetParamValue(k, conditions.GetParamText(k));
    return true;
}
