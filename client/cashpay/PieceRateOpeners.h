// The piece-rate windows the dispatcher opens:
//   "OpenPieceRate", "OpenPayTemplet", "OpenWorkListStat",
//   "OpenPieceRateStat"          no arguments.
//   "OpenWorkList"               Kind = 'C' work classes or 'O' work orders.
#pragma once

void RegisterPieceRateOpeners();

// The program tells the module at start that it is the client's second
// build, in which the piece-rate list does not lock a period on the list
// read's return value.
void SetPieceRateSecondBuild(bool second);
