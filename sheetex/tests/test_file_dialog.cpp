// The save dialog of the page export, answered as an operator would.
#include "ExportFileDialog.h"
#include "MessageCapture.h"
#include "TestDir.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

#include <fstream>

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
        // a dot inside the name is no extension of a workbook or a page
        {"/home/张伟/报表/科目余额表2026.03", "/home/张伟/报表/科目余额表2026.03.xls"},
        {"/home/张伟/报表/年报.html", "/home/张伟/报表/年报.html"},
        {"/home/张伟/报表/年报.HTM", "/home/张伟/报表/年报.HTM"},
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

// A workbook already under the name the dialog's answer becomes is asked
// about first: the dialog asked about the name without ".xls".
TEST(PageExportFile, AWorkbookAlreadyUnderTheFullNameIsAskedAbout)
{
    SaveDialogAnswer hook;
    karst::ui::SetModalHook(&hook);
    const auto dir = FreshDir("export-name");
    std::ofstream(dir / "表 2026.03.xls") << "old";
    hook.answer = (dir / "表 2026.03").string();
    for (int answer : {sheetex::IDNO, sheetex::IDYES}) {
        MessageCapture asked(answer);
        const std::string chosen = sheetex::Internal::AskExportFile((dir / "ExcelReport.xls").string());
        EXPECT_EQ(chosen, answer == sheetex::IDYES ? (dir / "表 2026.03.xls").string() : std::string());
        ASSERT_EQ(asked.shown.size(), 1u);
        EXPECT_EQ(asked.shown[0].text, "文件已存在是否需要覆盖？");
    }
    {
        MessageCapture asked;
        hook.answer = (dir / "新表 2026.03").string();
        EXPECT_EQ(sheetex::Internal::AskExportFile((dir / "ExcelReport.xls").string()), (dir / "新表 2026.03.xls").string());
        EXPECT_TRUE(asked.shown.empty());
    }
    karst::ui::SetModalHook(nullptr);
    std::filesystem::remove_all(dir);
}
