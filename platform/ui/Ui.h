// Everything of the window layer in one include.
#pragma once
#include "ComCtrls.h"
#include "Component.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Graphics.h"
#include "Menus.h"
#include "Printers.h"
#include "StdCtrls.h"
#include "Types.h"
