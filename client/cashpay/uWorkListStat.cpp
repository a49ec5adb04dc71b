#include "uWorkListStat.h"
#include "Ui.h"
TForm* OpenWorkListStat() { return nullptr; }
