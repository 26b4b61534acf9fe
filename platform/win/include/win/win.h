// Umbrella header of the platform layer.
#pragma once

#include "types.h"
#include "system.h"
#include "cstring.h"
#include "tchar.h"
#include "message.h"
#include "window.h"
#include "sync.h"
#include "thread.h"
#include "module.h"
#include "file.h"
#include "profile.h"
#include "textconv.h"
