/*
 * Shows the logged events of a date range in a grid, and can wipe that range or save the grid as
 * text. The two dates start at the login month's bounds, are taken over from the condition terms
 * by ReadConditions, and go to one stored procedure, which Refresh calls in mode S and ClearClick
 * in mode D. The export reads the grid and not the server, so it holds what the last load put
 * there.
 */
#include "uSystemLog.h"

#include "BookRecipe.h"
#include "KarstVibGrid.h"
#include "uClientDM.h"
#include "uMsgDlg.h"

#include "platform/core/DateTime.h"
#include "platform/core/FileIO.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/ui/Dialogs.h"

using namespace karst::books;

TfrmSystemLog::TfrmSystemLog(TComponent* AOwner) : TfrmTradeGrid("系统日志", AOwner)
{
    Name = "frmSystemLog";
    ReportName = "系统日志";
    BeginDate = LoginMonthBegin();
    EndDate = LoginMonthEnd();
    btnExport = karst::books::ToolButton(this, "btnExport", "导出日志", 0, tbtNone);
    btnClear = karst::books::ToolButton(this, "btnClear", "清空日志", 0, tbtNone);
    btnExport->OnClick = [this](TObject*) { ExportClick(); };
    btnClear->OnClick = [this](TObject*) { ClearClick(); };
    SetColumns({{"date", "日期", colkind::Text},
                {"Copmuter", "计算机名", colkind::Text},
                {"Employee", "操作员", colkind::Text},
                {"Event", "事件", colkind::Text}});
    edtCondition->Visible = false;
    DeclareConditions({TermDateBegin, TermDateEnd});
    btnCondition->Caption = "日期选择";
}

void TfrmSystemLog::ReadConditions()
{
    BeginDate = Term(TermDateBegin);
    EndDate = Term(TermDateEnd);
}

void TfrmSystemLog::Refresh()
{
    // Names and values pair up by position. The range's two dates travel in the second and third
    // slots, and ClearClick fills the same slots, so both calls must change together.
    Load("d_GetEventLog;1", {"@MODE", "@EID", "@Employee", "@Copmuter", "@Event", "@Date"},
         {Variant("S"), Variant(BeginDate), Variant(EndDate), Variant(""), Variant(""), Variant("")});
}

bool TfrmSystemLog::ClearClick()
{
    if (ShowMsgDlg("是否确认清空日志，清空后将不能恢复？", "提示", mkConfirmation, TMsgBoxButtons{mbYes, mbNo}) != mrYes)
        return false;
    TParams outs;
    const int rc = DmExecuteProc("d_GetEventLog;1", {"@MODE", "@EID", "@Employee", "@Copmuter", "@Event", "@Date"},
                                 {Variant("D"), Variant(BeginDate), Variant(EndDate), Variant(""), Variant(""),
                                  Variant("")},
                                 &outs);
    if (rc < 0)
        ShowMsgDlg("清空日志失败！", "提示", mkWarning, TMsgBoxButtons{mbOK});
    // Reloads after a failure too, so the grid shows what the server still holds.
    Refresh();
    return rc >= 0;
}

std::string TfrmSystemLog::ExportText() const
{
    std::string text = "系统日志\r\n";
    for (int r = 0; r < GrdMain->RowCount; ++r) {
        bool first = true;
        for (const char* f : {"FIX", "date", "Copmuter", "Employee", "Event"}) {
            if (!first)
                text += ",";
            first = false;
            text += GrdMain->GetCellByName(f, r);
        }
        text += "\r\n";
    }
    // The text is built in UTF-8 and converted once here, so the result is bytes to be written as
    // they are.
    return gbk::fromUtf8(text);
}

void TfrmSystemLog::ExportClick()
{
    TSaveDialog dlg(this);
    dlg.Title = "导出日志";
    dlg.Filter = "文本文件|*.txt";
    dlg.DefaultExt = "txt";
    dlg.FileName = "exportLog" + FormatDateTime("yyyymmdd", Now());
    if (!dlg.Execute())
        return;
    try {
        // Building the text sits inside the try as well, so a failure there ends in the same
        // message as a failed write.
        karst::WriteWholeFile(dlg.FileName, ExportText());
    } catch (...) {
        ShowMsgDlg("导出日志失败！", "提示", mkWarning, TMsgBoxButtons{mbOK});
    }
}

TfrmSystemLog* OpenSystemLog()
{
    return OpenAskingConditions(new TfrmSystemLog(Application));
}
