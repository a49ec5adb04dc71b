// The list grid's three operator tools: the column set, the filter and the
// locate dialog, each followed by its effect on the rows.
#include "KarstVibGrid.h"

void TVibGrid::ShowColumnSet() {}
void TVibGrid::ShowFilter() {}
void TVibGrid::ShowLocate() {}
