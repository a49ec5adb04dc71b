#pragma once
class TForm;
TForm* OpenPieceRateStat();
