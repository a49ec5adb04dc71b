#include "uPayTemplet.h"
#include "Ui.h"
TForm* OpenPayTemplet() { return nullptr; }
