// Typing into a grid cell as the operator does, for window suites.
// Header only: the suite links karst_components and karst_ui_testing.
//
//   TypeIntoCell(grid, col, row, text)
//       focuses the grid and makes (col, row) the current cell, then types
//       the text's first character on the grid (which opens the in-place
//       editor with it, replacing the cell's text), the rest into the
//       editor, and ends the edit with Enter. False when no editor opened
//       over that cell: the cell takes no typing and the keystroke went to
//       the grid.
#pragma once

#include "KarstAligrid.h"
#include "UiTesting.h"

#include <string>

namespace karst::testing {

inline bool TypeIntoCell(TStringKarstGrid* grid, int col, int row, const std::string& text)
{
    if (!grid || text.empty() || col < 0 || row < 0) return false;
    karst::uitest::Focus(grid);
    grid->Row = row;
    grid->Col = col;
    karst::uitest::ProcessEvents();
    if (grid->GetCol() != col || grid->GetRow() != row) return false;
    // The first character, whole (a character may take several bytes).
    std::size_t first = 1;
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80) ++first;
    karst::uitest::TypeText(grid, text.substr(0, first));
    // The grid hands the character to the editor it opens at once.
    karst::uitest::ProcessEvents();
    // The editor must be open over this very cell.
    auto* editor = dynamic_cast<TNewInplaceEdit*>(grid->InplaceEditor());
    if (!editor || !editor->isVisible() || grid->GetCol() != col || grid->GetRow() != row ||
        editor->EditCol != col || editor->EditRow != row)
        return false;
    if (text.size() > first) karst::uitest::TypeText(editor, text.substr(first));
    karst::uitest::PressKey(editor, VK_RETURN);
    karst::uitest::ProcessEvents();
    return true;
}

}  // namespace karst::testing
