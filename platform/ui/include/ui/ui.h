// Umbrella header of the window layer.
#pragma once

#include <win/win.h>

#include "uidefs.h"
#include "geometry.h"
#include "gdi.h"
#include "wnd.h"
#include "dialog.h"
#include "controls.h"
#include "menu.h"
#include "app.h"
#include "shell.h"
