/*
 * Shows the dialog that adds or edits one summary phrase. OpenBaseT hands the ids and the mode to
 * RunSmallDialog, which loads and shows the form. SaveCall sends the boxes to a stored procedure,
 * and Report turns a return code into success or a message.
 */
#include "uBaseT.h"

#include "KarstLabelCtrls.h"

TfrmBaseT::TfrmBaseT(TComponent* AOwner, char mode) : TfrmBaseSmall(AOwner, mode, 'T', "摘要", false, false)
{
    Caption = "摘要";
    lblTitle->Caption = "摘要";
    EscQuestion.clear();
    RefocusAfterAdd = false;
}

int TfrmBaseT::SaveCall(const std::string& py, std::string& msg)
{
    // An add sends an empty @ID and places the row by @Parid; an edit finds it by @ID alone and
    // also passes @Msg.
    if (Adding())
        return Execute("D_BAS_insertT;1", {"@kind", "@Parid", "@ID", "@FullName", "@PersonCode", "@Py", "@deleted"},
                       {Variant("A"), Variant(ParentID), Variant(""), TextOf(edtFullName), TextOf(edtPersonCode),
                        Variant(py), StopFlag()},
                       false, msg);
    return Execute("D_BAS_insertT", {"@kind", "@ID", "@FullName", "@PersonCode", "@Py", "@deleted", "@Msg"},
                   {Variant("E"), Variant(RecordID), TextOf(edtFullName), TextOf(edtPersonCode), Variant(py),
                    StopFlag(), Variant("")},
                   false, msg);
}

// Only 0 is success. The other codes return false, six of them with a text of their own; the
// message argument is not used.
bool TfrmBaseT::Report(int code, const std::string&)
{
    switch (code) {
    case 0: return true;
    case -9:
        Info(std::string("此记录的编号和全名与其它记录相同，与你的配置不符！") + "\r" +
             "请更改记录或在基本信息设置模块更改配置！");
        break;
    case -8: Info("此记录已经过账，不能再分类！"); break;
    case -5: Info("该记录已被删除，请检查！"); break;
    case -4: Info("数据库中已经有相同的记录！"); break;
    case -3: Info("父亲ID号不存在！"); break;
    case -2: Info("此记录还有库存数量！"); break;
    default: break;
    }
    return false;
}

void OpenBaseT(const std::string& recordId, const std::string& parentId, char mode)
{
    RunSmallDialog<TfrmBaseT>(recordId, parentId, mode, [](TfrmBaseT&) {});
}
