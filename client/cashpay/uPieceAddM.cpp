#include "uPieceAddM.h"

bool OpenPieceAddM(const std::string&, const std::string&) { return false; }
