// The Options and Diagnostics dialogs as the main window's commands open them.
#pragma once

#include <ui/ui.h>

// Options command (4206): modal; IDOK when the settings were stored.
INT_PTR ShowOptionsDialog(CWnd* parent);
// Diagnostics command (29010): modal.
INT_PTR ShowDiagnosticsDialog(CWnd* parent);
