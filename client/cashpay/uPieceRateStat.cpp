#include "uPieceRateStat.h"
#include "Ui.h"
TForm* OpenPieceRateStat() { return nullptr; }
