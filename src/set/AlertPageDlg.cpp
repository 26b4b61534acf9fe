/*
 * Lets the user choose a sound file and listen to it, with one button that both starts and stops
 * the preview. PlaySound starts m_preview with this window as the one to notify, and OnMciNotify
 * brings the button back when the sound ends.
 */
#include "set/AlertPageDlg.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "util/WriteLog.h"

BEGIN_MESSAGE_MAP(CAlertPageDlg, CTabPageDlg)
    ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CAlertPageDlg::CAlertPageDlg(UINT idd, CWnd* parent, int pathId, int playId)
    : CTabPageDlg(idd, parent), m_nPathId(pathId), m_nPlayId(playId)
{
}

CAlertPageDlg::~CAlertPageDlg() = default;

void CAlertPageDlg::BrowseSound()
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, _T("(*.wav;*.mid) | *.wav;*.mid||"),
                    this);
    if (dlg.DoModal() != IDOK)
        return;
    SetDlgItemText(m_nPathId, dlg.GetPathName());
}

void CAlertPageDlg::PlaySound()
{
    // Start reads SoundPath(), so the path typed in the field must reach that member first.
    UpdateData(TRUE);
    if (m_preview.IsPlaying()) {
        StopPreview();
        return;
    }
    BeginWaitCursor();
    const BOOL started = m_preview.Start(m_hWnd, SoundPath());
    EndWaitCursor();
    if (!started) {
        WriteLog(LOG_MOD_GENERAL, LOG_WARN, CString(_T("The sound preview could not start")), __FILE__, __LINE__);
        ResMessageBox(m_hWnd, QVIDS_RUNSET_FILEERROR, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return;
    }
    // The label changes only after a successful start, so a failed one leaves the button offering
    // to play.
    CString text;
    SetDlgItemText(m_nPlayId, CResMgr::Instance()->GetString(text, QVIDS_RUNSET_STOPLISTEN));
}

void CAlertPageDlg::StopPreview()
{
    // Without a window there is no label to reset, but the sound is stopped all the same.
    if (GetSafeHwnd() != nullptr) {
        CString text;
        SetDlgItemText(m_nPlayId, CResMgr::Instance()->GetString(text, QVIDS_RUNSET_LISTEN));
    }
    m_preview.Stop();
}

LRESULT CAlertPageDlg::OnMciNotify(WPARAM flags, LPARAM deviceId)
{
    // A preview that failed on its way ends like one played through, so Play works again.
    if (m_preview.IsEndNotice(flags, deviceId))
        StopPreview();
    return 0;
}

void CAlertPageDlg::OnDestroy()
{
    // Stops before the base class handles the destruction, while the window named for notices
    // still exists. The label no longer matters, so StopPreview is not needed.
    m_preview.Stop();
    CTabPageDlg::OnDestroy();
}
