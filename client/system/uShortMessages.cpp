/*
 * Lists the operator's short messages in a grid and opens, deletes or re-queries them.
 * LoadMessages runs the stored procedure into cdsGetRecordSet, FillGrid copies that data set into
 * sgList, and DirectionChange sets a filter on the same data set before filling again. Viewing and
 * deleting work from the cells of the selected grid row, not from the data set's current record.
 * After a delete or a new query the messages are loaded first and the direction is applied
 * afterwards, so the combo box and the list stay in step.
 */
#include "uShortMessages.h"

#include "KarstAligrid.h"
#include "ParamsList.h"
#include "uClientDM.h"
#include "uClientDataSet.h"
#include "uGetPostMsg.h"
#include "uSysComn.h"

#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"

TfrmShortMessages::TfrmShortMessages(TComponent* AOwner) : TfrmMDIParent("短消息管理", AOwner)
{
    ModuleCaption = "短消息管理";
    AddParamTerms({bEType, bDateBegin, bDateEnd});
    // The free-text condition is added only when Params lacks it; an existing term is left as it
    // is. LoadMessages later passes its text as @Data.
    if (!Params->FindTerm(bCustom01)) {
        Params->AddTerm(bCustom01, "消息", "", "");
        Params->SetEditKind(bCustom01, 8);
    }
    tbtView = AddToolButton(this, "tbtView", "查看");
    tbtSend = AddToolButton(this, "tbtSend", "发送短消息");
    tbtDelete = AddToolButton(this, "tbtDelete", "删除");
    tbtQuery = AddToolButton(this, "tbtQuery", "查询条件");
    tbtClose = AddToolButton(this, "tbtClose", "关闭");
    tbtView->OnClick = [this](TObject*) { ViewClick(); };
    tbtSend->OnClick = [](TObject*) { OpenGetPostMsg('W', "", "", "", "", "", "", "", ""); };
    tbtDelete->OnClick = [this](TObject*) { DeleteClick(); };
    tbtQuery->OnClick = [this](TObject*) { QueryClick(); };
    tbtClose->OnClick = [this](TObject*) { Close(); };

    auto* label = new TLabel(this);
    label->Parent = PanelMain;
    label->Caption = "消息方向";
    label->SetBounds(10, 8, 60, 17);
    cbDirection = new TComboBox(this);
    cbDirection->Name = "cbDirection";
    cbDirection->Parent = PanelMain;
    cbDirection->Style = csDropDownList;
    cbDirection->Items->Add("全部");
    cbDirection->Items->Add("接收");
    cbDirection->Items->Add("发送");
    cbDirection->ItemIndex = 0;
    cbDirection->SetBounds(75, 5, 100, 21);
    cbDirection->OnChange = [this](TObject*) { DirectionChange(); };

    sgList = new TStringKarstGrid(this);
    sgList->Name = "sgList";
    sgList->Parent = PanelMain;
    sgList->SetBounds(5, 32, 700, 360);
    sgList->ColCount = ColumnCount;
    sgList->RowCount = 2;
    sgList->FixedCols = 1;
    sgList->FixedRows = 1;
    // Headings and widths follow the order of the Col... enum in the header, as does the field
    // list in FillGrid. A new column has to go into all four at the same position.
    const char* const heads[ColumnCount] = {"行号", "时间", "发送人", "接收人", "消息正文", "附件",
                                            "Id",   "PEid", "REid",   "Status", "FileId"};
    const int widths[ColumnCount] = {40, 130, 80, 80, 260, 120, -1, -1, -1, -1, -1};
    for (int c = 0; c < ColumnCount; ++c) {
        sgList->Cells(c, 0) = heads[c];
        sgList->SetColWidths(c, widths[c]);
    }
    sgList->OnDblClick = [this](TObject*) { ViewClick(); };
}

void TfrmShortMessages::LoadMessages()
{
    DmOpenProc("d_GetShortMessages;1", {"@Kind", "@Eid", "@DateBegin", "@DateEnd", "@Data"},
               {Variant("A"), Variant(OperatorID), Variant(Params->GetParamText(bDateBegin)),
                Variant(Params->GetParamText(bDateEnd)), Variant(Params->GetParamText(bCustom01))},
               cdsGetRecordSet);
    FillGrid();
}

// Item 1 keeps messages whose REid is the operator, item 2 those whose PEid is. The first item
// switches filtering off and leaves the old filter text unused. No server call is made.
void TfrmShortMessages::DirectionChange()
{
    switch (cbDirection->ItemIndex) {
    case 1:
        cdsGetRecordSet->SetFilter("REid=" + QuotedStr(OperatorID));
        cdsGetRecordSet->SetFiltered(true);
        break;
    case 2:
        cdsGetRecordSet->SetFilter("PEid=" + QuotedStr(OperatorID));
        cdsGetRecordSet->SetFiltered(true);
        break;
    default:
        cdsGetRecordSet->SetFiltered(false);
        break;
    }
    FillGrid();
}

void TfrmShortMessages::FillGrid()
{
    // Shrinking to the heading and one blank row first drops the rows of a longer earlier list. An
    // inactive or empty data set leaves just that blank row.
    sgList->RowCount = 2;
    for (int c = 0; c < ColumnCount; ++c)
        sgList->Cells(c, 1) = "";
    if (!cdsGetRecordSet->Active())
        return;
    const char* const fields[ColumnCount] = {"",   "SendTime", "PFullName", "RFullName", "Data",  "FileName1",
                                             "Id", "PEid",     "REid",      "Status",    "FileId"};
    int row = 0;
    for (cdsGetRecordSet->First(); !cdsGetRecordSet->Eof(); cdsGetRecordSet->Next()) {
        ++row;
        // The grid grows as records arrive: the first uses the existing row 1, the second raises
        // RowCount from 2 to 3.
        if (sgList->RowCount < row + 1)
            sgList->RowCount = row + 1;
        sgList->Cells(ColFix, row) = std::to_string(row);
        for (int c = 1; c < ColumnCount; ++c)
            sgList->Cells(c, row) = cdsGetRecordSet->FieldByName(fields[c])->AsString();
    }
}

void TfrmShortMessages::ViewClick()
{
    const int row = sgList->Row;
    // Row 0 is the heading, and the blank row of an empty list has no Id, so neither opens a
    // message.
    if (row < 1 || row >= sgList->RowCount || Trim(sgList->Cells(ColId, row).str()).empty())
        return;
    OpenGetPostMsg('O', sgList->Cells(ColPEid, row), sgList->Cells(ColPFullName, row),
                   sgList->Cells(ColRFullName, row), sgList->Cells(ColREid, row), sgList->Cells(ColData, row),
                   sgList->Cells(ColFileId, row), sgList->Cells(ColFileName1, row), sgList->Cells(ColSendTime, row));
}

void TfrmShortMessages::DeleteClick()
{
    const int row = sgList->Row;
    if (row < 1 || row >= sgList->RowCount || Trim(sgList->Cells(ColId, row).str()).empty())
        return;
    DmExecuteProc("d_ModifyShortMsg;1", {"@cKind", "@Eid", "@Id"},
                  {Variant("D"), Variant(OperatorID), Variant(StrToIntDef(sgList->Cells(ColId, row).str(), 0))});
    // The reload does not look at cbDirection, so DirectionChange must follow to put the chosen
    // filter back.
    LoadMessages();
    DirectionChange();
}

void TfrmShortMessages::QueryClick()
{
    if (ShowConditionDialog()) {
        LoadMessages();
        DirectionChange();
    }
}

void OpenShortMessages()
{
    // The form is created before its condition box because that box belongs to it. On cancel it is
    // deleted here; otherwise it stays open after this function returns. A new form stands on the
    // first direction, so no DirectionChange is needed.
    auto* f = new TfrmShortMessages(nullptr);
    if (!f->ShowConditionDialog()) {
        delete f;
        return;
    }
    f->LoadMessages();
    f->Show();
}
