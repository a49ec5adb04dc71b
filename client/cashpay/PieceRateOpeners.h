#pragma once

void RegisterPieceRateOpeners();
