// The save dialog of the page export, answered as an operator would.
#include "ExportFileDialog.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

namespace {
struct SaveDialogAnswer : karst::ui::TModalHook {
    std::string answer;      // empty: cancelled
    karst::ui::TFileDialogRequest asked;
    void RunModalForm(TForm&) override {}
    int MessageBox(const karst::ui::TMessageBoxRequest&) override { return 1; }
    bool FileDialog(karst::ui::TFileDialogRequest& rq) override
    {
        asked = rq;
        if (answer.empty()) return false;
        rq.FileName = answer;
        return true;
    }
    bool OpenDocument(const std::string&) override { return false; }
};
} // namespace

// A name typed without an extension becomes a workbook "<name>.xls": it
// was taken as it stood, and every name without ".xls" is written as web
// pages, so the operator found a frameset under a name without extension
// and a folder beside it where he wanted his workbook.
TEST(PageExportFile, ANameWithoutExtensionIsAWorkbook)
{
    SaveDialogAnswer hook;
    karst::ui::SetModalHook(&hook);
    const std::string proposed = "/home/张伟/报表/ExcelReport.xls";
    struct Case {
        std::string answer, chosen;
    } cases[] = {
        {"/home/张伟/报表/年 报", "/home/张伟/报表/年 报.xls"},
        {"/home/张伟/v1.2/表", "/home/张伟/v1.2/表.xls"},
        {"/home/张伟/报表/网页.htm", "/home/张伟/报表/网页.htm"},
        {"/home/张伟/报表/月报.XLS", "/home/张伟/报表/月报.XLS"},
        {"", ""},     // cancelled
    };
    for (const Case& c : cases) {
        hook.answer = c.answer;
        EXPECT_EQ(sheetex::Internal::AskExportFile(proposed), c.chosen) << c.answer;
        EXPECT_TRUE(hook.asked.Save);
        EXPECT_EQ(hook.asked.FileName, proposed);
        EXPECT_EQ(hook.asked.InitialDir, "/home/张伟/报表");
        EXPECT_EQ(hook.asked.Filter, "Excel文档(*.xls)|*.xls|Html文档(*.htm)|*.htm");
        EXPECT_TRUE(hook.asked.OverwritePrompt);
    }
    karst::ui::SetModalHook(nullptr);
}
