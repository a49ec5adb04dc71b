#include "KarstLabelCtrls.h"
