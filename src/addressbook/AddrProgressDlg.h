// The small transfer progress window (dialog 21029): an operation text and a bar from 0 to
// 100, with an optional Cancel button. Modeless and owned by nobody; its creator destroys it.
// Shared by the contact transfers and the SMS page's SIM jobs.
//
// Worker threads use only the static calls that take the window handle. They never wait for
// long: positions and texts are posted; a box or the field question is shown by the
// user-interface thread and ends when the user answers or the window is gone.
#pragma once

#include "ResMgr/ResMessageBox.h"

#include <ui/controls.h>
#include <ui/dialog.h>

#include <atomic>
#include <memory>

class CAddrProgressDlg : public CDialog {
public:
    enum { IDD = 21029 };
    enum { IDC_ADDR_PROGRESS = 1076, IDC_ADDR_PROGRESS_TEXT = 1077 };

    // Read from any thread; outlives the window, so a worker may keep it.
    using CancelToken = std::shared_ptr<const std::atomic<bool>>;

    CAddrProgressDlg();
    ~CAddrProgressDlg() override;

    // ---- user-interface thread ----
    // Shows a Cancel button (before Create); Esc then presses it. Without it Enter and Esc
    // leave the window open.
    void EnableCancel() { m_bCancellable = TRUE; }
    // Creates the window without owner, centred on centreOn (the screen when NULL), shown.
    BOOL CreateModeless(CWnd* centreOn);
    void SetTitle(const CString& text);
    // The operation text; shown at once when the window exists.
    void SetText(const CString& text);
    void SetTextId(LPCTSTR textId);
    void SetPos(int percent);
    // The bar at done of total (0 when total is 0, full at or above total).
    void SetCount(UINT done, UINT total);
    // Once Cancel was pressed: the text shown instead of the operation text (none: kept), and
    // a message posted once to a window (wParam and lParam 0).
    void SetCancelText(const CString& text) { m_strCancelText = text; }
    void SetCancelNotify(HWND wnd, UINT msg);
    BOOL IsCancelled() const { return m_cancel->load() ? TRUE : FALSE; }
    CancelToken GetCancelToken() const { return m_cancel; }
    CString GetText() const { return m_strText; }
    int GetPos() const;

    // ---- any thread ----
    static int PercentOf(UINT done, UINT total);
    // FALSE when the window is gone (nothing to free: text ids are static resource ids).
    static BOOL PostPos(HWND dlg, int percent);
    static BOOL PostCount(HWND dlg, UINT done, UINT total);
    static BOOL PostTextId(HWND dlg, LPCTSTR textId);
    // A box owned by the window, shown by its thread (the foreground flag is added); the
    // button, or 0 when the window is gone. Build the content with ResMessageBoxContent.
    static int ShowBox(HWND dlg, const ResBoxContent& box);
    static int ShowBoxId(HWND dlg, LPCTSTR textId, LPCTSTR captionId, UINT type);
    // The field chooser for one SIM entry: field in and out (0 mobile, 1 home, 2 office) and
    // askAgain out (FALSE once "apply to all" was ticked). FALSE when the user cancelled or
    // the window is gone; nothing is written then.
    static BOOL AskField(HWND dlg, const CString& name, const CString& number, UINT* field, BOOL* askAgain);

    CProgressCtrl m_progress;
    CString m_strText;
    CString m_strName;
    CString m_strNumber;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnPaint();
    afx_msg LRESULT OnProgressPos(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAskField(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetProgressText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTextId(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowBox(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Refresh();

    BOOL m_bCancellable = FALSE;
    CString m_strCancelText;
    HWND m_hCancelNotify = nullptr;
    UINT m_nCancelMsg = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    int m_nPos = 0;
};
