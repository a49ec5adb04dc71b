// The two grouped fixed-asset tables, written into a grid from the rows of
// "d_GD_QueryTotal;1" (rows of one asset one after another): the
// depreciation table with each asset's opening row, its periods and two
// total rows, and the work table with each asset's opening row, its
// periods with the running total and a subtotal row. Free of any window.
#pragma once

class TClientDataSet;
class TVibGrid;

namespace karst::assets {

void FillDepreciationTable(TClientDataSet* rows, TVibGrid* grid);
void FillWorkTable(TClientDataSet* rows, TVibGrid* grid);

} // namespace karst::assets
