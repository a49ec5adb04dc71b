#include "PieceRateOpeners.h"

void RegisterPieceRateOpeners()
{
}
