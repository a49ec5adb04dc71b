// Pages, message capture and PDF reading for the tests of the report
// control, the printing and the preview.
#pragma once
#include "PrinterFake.h"
#include "print/core/PrintUtils.h"
#include "print/core/ReportModel.h"
#include "print/core/TemplateStream.h"
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace PrintTest {

// A fresh folder under the temporary folder, removed at the end.
struct TempFolder {
    std::filesystem::path Path;
    explicit TempFolder(const std::string& name)
    {
        Path = std::filesystem::temp_directory_path() / ("p6b_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~TempFolder() { std::filesystem::remove_all(Path); }
};

// Collects the library's message boxes.
struct MessageLog {
    std::vector<std::string> Texts;
    MessageLog()
    {
        SetMessageHandler([this](const std::string& t, const std::string&, int) {
            Texts.push_back(t);
            return idOk;
        });
    }
    ~MessageLog() { SetMessageHandler(nullptr); }
    bool Has(const std::string& part) const
    {
        for (const auto& t : Texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

// A page of `rows` x `cols` cells with the given texts (row by row), paper
// `paperName` of size w x h (0.1 mm), written as page `n` into `folder`.
inline void WritePage(const std::filesystem::path& folder, int n, const std::vector<std::string>& texts, int cols = 1,
                      const std::string& paperName = "A4 210 x 297 mm", int w = 2100, int h = 2970, bool custom = false)
{
    TReportModel m;
    const int rows = static_cast<int>((texts.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        TReportLine* line = m.AddLine();
        line->CreateCells(m.LeftMarginPx, cols, 120 * cols);
        for (int c = 0; c < cols; ++c) {
            const std::size_t k = static_cast<std::size_t>(r * cols + c);
            if (k < texts.size()) line->Cell(c)->SetCellText(texts[k]);
        }
    }
    m.PaperName = paperName;
    m.PageWidthMM = w;
    m.PageHeightMM = h;
    m.ContinuousPaper = custom;
    m.UpdateLayout();
    SaveTempPage(m, n, folder);
}

inline std::string RunText(const std::string& command)
{
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// The text of each page of a PDF (pdftotext, pages split at form feeds).
inline std::vector<std::string> PdfPages(const std::filesystem::path& pdf)
{
    const std::string all = RunText("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\f') {
            pages.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return pages;
}

// "595.28 x 841.89" per page (pdfinfo).
inline std::vector<std::string> PdfPageSizes(const std::filesystem::path& pdf)
{
    const std::string info = RunText("pdfinfo -f 1 -l 999 '" + pdf.string() + "' 2>/dev/null");
    std::vector<std::string> sizes;
    std::size_t pos = 0;
    while ((pos = info.find("Page ", pos)) != std::string::npos) {
        const std::size_t eol = info.find('\n', pos);
        const std::string line = info.substr(pos, eol - pos);
        pos = eol;
        const auto at = line.find("size:");
        if (at == std::string::npos) continue;
        std::size_t b = at + 5;
        while (b < line.size() && line[b] == ' ') ++b;
        sizes.push_back(line.substr(b, line.find(" pts") - b));
    }
    return sizes;
}

} // namespace PrintTest
