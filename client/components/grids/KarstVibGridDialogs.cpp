// The list grid's three operator tools: the column set, the filter and the
// locate dialog, each followed by its effect on the rows.
#include "KarstVibGrid.h"
#include "colDo.h"

void TVibGrid::ShowColumnSet()
{
    TColumns old;
    old.AssignColumns(*Columns);
    old.LayoutKey = Columns->LayoutKey;
    copyRows(grid_, scratch_);
    if (ShowColumnDialog(*Columns, true)) ApplyColumnSet(old);
    SetHideMarks();
}

void TVibGrid::ShowFilter()
{
    if (ShowFilterDialog(*Columns)) ApplyFilter();
}

void TVibGrid::ShowLocate() { ShowLocateDialog(*Columns); }
