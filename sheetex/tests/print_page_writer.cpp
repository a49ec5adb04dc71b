// Writes a page file with print's own page writer, for the round-trip test
// of this library's reader. Only print's headers are seen here.
#include "print/core/ReportModel.h"
#include "print/core/TemplateStream.h"

#include <filesystem>
#include <memory>

bool WritePageWithPrint(const std::filesystem::path& folder, int pageNumber)
{
    auto m = std::make_unique<TReportModel>();
    for (int i = 0; i < 3; ++i) m->AddLine()->CreateCells(m->LeftMarginPx, 2, 400);
    TReportCell* owner = m->Line(0)->Cell(0);
    owner->SetCellText("品名");
    owner->AddSlave(m->Line(1)->Cell(0));
    m->Line(0)->Cell(1)->SetCellText("12.50");
    m->Line(1)->Cell(1)->SetCellText("007");
    m->Line(2)->Cell(0)->SetCellText("合计");
    m->Line(2)->Cell(1)->SetCellText("1,234");
    m->Line(2)->Cell(1)->SetBottomLineStyle(2);
    m->Line(2)->Cell(1)->HorzAlign = 2;
    m->Line(2)->SetLineHeight(40);
    m->PaperName = "A4";
    return SaveTempPage(*m, pageNumber, folder);
}

#include "print/measure/FontMeasurer.h"
#include <vector>

// A page of wrapped Chinese cells laid out with the real-font measurer;
// returns the height print gave each line.
std::vector<int> WriteWrappedPageWithPrint(const std::filesystem::path& folder, int pageNumber)
{
    Print::InstallFontMeasurer();
    SetReportWrapSwitch(true);
    auto m = std::make_unique<TReportModel>();
    m->Wrap = true;
    const char* texts[] = {"应收账款明细余额调节表（本月）", "库存商品进销存汇总", "合计"};
    const int widths[] = {60, 90, 45};
    for (int i = 0; i < 3; ++i) {
        TReportLine* l = m->AddLine();
        l->CreateCells(m->LeftMarginPx, 1, widths[i]);
        l->Cell(0)->CellWrap = true;
        l->Cell(0)->SetCellText(texts[i]);
    }
    m->UpdateLayout();
    std::vector<int> heights;
    for (int i = 0; i < 3; ++i) heights.push_back(m->Line(i)->GetLineHeight());
    SaveTempPage(*m, pageNumber, folder);
    SetTextMeasurer(nullptr);
    SetReportWrapSwitch(false);
    return heights;
}
