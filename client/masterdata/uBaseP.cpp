/*
 * Supplies what sets the brand dialog apart from the shared small one: its captions, its key
 * handling and its own save call.
 */
#include "uBaseP.h"

#include "KarstLabelCtrls.h"

TfrmBaseP::TfrmBaseP(TComponent* AOwner, char mode) : TfrmBaseSmall(AOwner, mode, 'P', "品牌", true, false)
{
    Caption = "品牌";
    LoadTitle = "品牌";
    // With no question set, the frame's FormKeyDown returns at once, so neither Esc nor Ctrl+S is
    // handled here.
    EscQuestion.clear();
    RefocusAfterAdd = false;
}

int TfrmBaseP::SaveCall(const std::string& py, std::string& msg)
{
    std::vector<std::string> names{"@kind", "@Parid", "@ID", "@FullName", "@PersonCode", "@Memo", "@Py", "@deleted"};
    std::vector<Variant> values{Variant(ModeText()), Variant(ParentID), IdValue(), TextOf(edtFullName),
                                TextOf(edtPersonCode), Variant(std::string(edtMemo->Text)), Variant(py), StopFlag()};
    // Names and values run in parallel, so both grow together; Execute reads @Msg back only when
    // adding.
    if (Adding()) {
        names.push_back("@Msg");
        values.emplace_back("");
    }
    return Execute("D_BAS_insertP;1", names, values, Adding(), msg);
}

void OpenBaseP(const std::string& recordId, const std::string& parentId, char mode)
{
    RunSmallDialog<TfrmBaseP>(recordId, parentId, mode, [](TfrmBaseP&) {});
}
