// The older grid's row deletion and its Left and Right keys.
#include "KarstVibGrids.h"

#include <algorithm>

// Sets up a grid that allows row and column moving, editing and tab movement, and takes over its
// Left and Right keys. KeyDown zeroes both keys after handling them, so the base grid never sees
// them. The handlers scroll first and move the cursor second, and keyRight finds the right border
// through FirstColumnBeyondBorder.
TVibGrids::TVibGrids(TComponent* AOwner) : TStringKarstGrid(AOwner)
{
    TGridOptions o = GetOptions();
    o << goRowMoving << goColMoving << goEditing << goTabs;
    SetOptions(o);
    SetDefaultRowHeight(20);
    if (GetColCount() > 0) SetColWidths(0, 30);
}

void TVibGrids::SetSteps(const int& v) { steps_ = std::clamp(v, 5, 100); }

void TVibGrids::DeleteRow(int ARow)
{
    const int rows = GetRowCount();
    if (ARow < 0 || ARow >= rows) return;
    HideEditor();
    SetEditorMode(false);
    const int last = rows - 1;
    if (ARow != last) MoveRow(ARow, last);
    for (int c = 0; c < GetColCount(); ++c) SetCells(c, last, "");
    SetRowCount(rows - 1);
}

int TVibGrids::FirstColumnBeyondBorder() const
{
    const int width = GetWidth();
    // Column 0 counts as always in front. With width 100, column 0 at 30, the others at 40 and
    // left column 1, left edges fall at 30, 70 and 110, giving 3.
    int x = GetColWidths(0);
    for (int c = GetLeftCol(); c < GetColCount(); ++c) {
        if (x > width) return c;
        x += GetColWidths(c);
    }
    return GetColCount();
}

void TVibGrids::KeyDown(WORD& Key, TShiftState Shift)
{
    if (Key == VK_RIGHT) {
        keyRight();
        Key = 0;
        return;
    }
    if (Key == VK_LEFT) {
        keyLeft();
        Key = 0;
        return;
    }
    TStringKarstGrid::KeyDown(Key, Shift);
}

void TVibGrids::keyRight()
{
    const int last = GetColCount() - 1;
    if (GetOptions().Contains(goRowSelect)) {
        int span = GetColWidths(0);
        for (int c = GetLeftCol(); c <= last; ++c) span += GetColWidths(c);
        if (GetLeftCol() != last && span > GetWidth()) SetLeftCol(GetLeftCol() + 1);
        return;
    }
    if (FirstColumnBeyondBorder() == GetCol()) SetLeftCol(GetLeftCol() + 1);
    // Measured again because the scroll above shifts the border.
    if (FirstColumnBeyondBorder() > GetLeftCol() && GetCol() != last) SetCol(GetCol() + 1);
    else if (GetCol() != last) SetCol(GetLeftCol());
}

void TVibGrids::keyLeft()
{
    if (GetOptions().Contains(goRowSelect)) {
        if (GetLeftCol() > 1) SetLeftCol(GetLeftCol() - 1);
        return;
    }
    if (GetCol() <= GetFixedCols()) return;
    // Scrolling first puts the left column below the cursor, which the next test needs: from 3 and
    // 3 both reach 2.
    if (GetLeftCol() == GetCol() && GetLeftCol() > 1) SetLeftCol(GetLeftCol() - 1);
    if (GetCol() > GetLeftCol() && GetCol() > 1) SetCol(GetCol() - 1);
}
