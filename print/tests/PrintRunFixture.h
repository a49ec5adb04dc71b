// Helpers of the engine and store tests: a private library home, a message
// recorder, templates built line by line, packets and page files read back.
#pragma once
#include "print/ReportRun.h"
#include "print/core/PrintUtils.h"
#include "print/core/ReportModel.h"
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace printtest {

// The handler captures this, so the object must stay in place while it is installed; a copy or
// move would leave the library calling the old address. The handler is shared, so two homes alive
// at once would disturb each other. PRINT_HOME stays set after destruction.
struct PrintHome {
    std::filesystem::path dir;
    std::vector<std::string> messages;
    PrintHome() {
        static int serial = 0;
        // The process id keeps parallel runs apart and the serial keeps homes of one run apart:
        // the second home of process 812 ends in 812_2. A leftover folder under the same name is
        // cleared before use.
        dir = std::filesystem::temp_directory_path() / ("print_run_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ::setenv("PRINT_HOME", dir.c_str(), 1);
        SetMessageHandler([this](const std::string& text, const std::string&, int) {
            messages.push_back(text);
            return idOk;
        });
    }
    ~PrintHome() {
        SetMessageHandler(nullptr);
        std::filesystem::remove_all(dir);
    }
    bool Saw(const std::string& part) const {
        for (const auto& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

// A template built line by line; every cell 100 pixels wide.
struct Tpl {
    TReportModel m;
    Tpl() { m.MaxDataLines = 30; }
    TReportLine* Line(const std::vector<std::string>& texts, int width = 100) {
        TReportLine* l = m.AddLine();
        for (const auto& t : texts) {
            TReportCell* c = l->AddCell();
            c->SetCellWidth(width);
            c->SetCellText(t);
        }
        return l;
    }
    TReportCell* Cell(int line, int cell) { return m.Line(line)->Cell(cell); }
    // Layout is brought up to date before saving, and the position goes back to 0 because writing
    // leaves it at the end, where a reader would find nothing.
    TMemoryStream Stream() {
        m.UpdateLayout();
        TMemoryStream s;
        m.SaveToStream(s);
        s.SetPosition(0);
        return s;
    }
};

inline TDataPacket Packet(const std::vector<TColumnDesc>& cols, const std::vector<std::vector<Variant>>& rows) {
    TDataPacket p;
    p.Columns = cols;
    p.Rows = rows;
    return p;
}

inline TColumnDesc Str(const std::string& n) { return {n, TFieldType::ftString, 40}; }
inline TColumnDesc Num(const std::string& n) { return {n, TFieldType::ftFloat, 0}; }
inline TColumnDesc Int(const std::string& n) { return {n, TFieldType::ftInteger, 0}; }

// One line of a page read back: its kind and its cell texts.
struct PageLine {
    int Kind = 1;
    std::vector<std::string> Texts;
    int Height = 0;
    int Top = 0;
};

struct Page {
    std::vector<PageLine> Lines;
    std::string PaperName;
    // Despite the name, the model holds tenths of a millimetre: the 297 mm side of A4 is 2970.
    int PageHeightMM = 0;
    int PageWidthMM = 0;
    int BottomMarginPx = 0;
    // Filler rows: every cell empty (the page file keeps no line kind).
    int Fillers() const {
        int n = 0;
        // all_of is true for an empty range, so a line without cells counts too. {"", ""} counts,
        // {"", "a"} does not.
        for (const auto& l : Lines)
            n += std::all_of(l.Texts.begin(), l.Texts.end(), [](const std::string& t) { return t.empty(); }) ? 1 : 0;
        return n;
    }
    // The first cell texts of the lines, in order.
    std::vector<std::string> FirstColumn() const {
        std::vector<std::string> v;
        // A line without cells still adds an entry, so index i here matches index i in Lines.
        for (const auto& l : Lines) v.push_back(l.Texts.empty() ? std::string() : l.Texts[0]);
        return v;
    }
    // Compares the whole cell text, unlike PrintHome::Saw, which accepts a part.
    bool Has(const std::string& text) const {
        for (const auto& l : Lines)
            for (const auto& t : l.Texts)
                if (t == text) return true;
        return false;
    }
};

// A failed load is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller then gets whatever the model holds, so later checks may fail as well.
inline Page ReadPage(const std::filesystem::path& file) {
    TReportModel m;
    Page p;
    EXPECT_TRUE(m.LoadTempFile(file)) << file;
    for (const auto& l : m.Lines) {
        PageLine pl;
        pl.Kind = l->LineKind;
        pl.Height = l->GetLineHeight();
        pl.Top = l->LineTop();
        for (const auto& c : l->CellList) pl.Texts.push_back(c->CellText());
        p.Lines.push_back(pl);
    }
    p.PaperName = m.PaperName;
    p.PageHeightMM = m.PageHeightMM;
    p.PageWidthMM = m.PageWidthMM;
    p.BottomMarginPx = m.BottomMarginPx;
    return p;
}

// The error code makes a folder that does not exist count as 0 instead of throwing. Subfolders
// count as entries, but their contents do not.
inline int PageFilesIn(const std::filesystem::path& folder) {
    int n = 0;
    std::error_code ec;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder, ec)) ++n;
    return n;
}

} // namespace printtest
