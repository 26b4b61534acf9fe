/*
 * Runs the two dialogs modally from the stack and passes the result of DoModal on unchanged.
 */
#include "set/SetDialogs.h"

#include "set/DiagnosticsDlg.h"
#include "set/TabSetDlg.h"

INT_PTR ShowOptionsDialog(CWnd* parent)
{
    CTabSetDlg dlg(parent);
    return dlg.DoModal();
}

INT_PTR ShowDiagnosticsDialog(CWnd* parent)
{
    CDiagnosticsDlg dlg(parent);
    return dlg.DoModal();
}
