// The detail pane on the SMS page: one message shown in place of the folder lists.
#include "sms/SMSDlg.h"

#include <memory>

// Created hidden; FALSE makes OnInitDialog end the page.
BOOL CSMSDlg::CreateDetail()
{
    if (!m_dlgDetail.Create(CSMSDetailDlg::IDD, this))
        return FALSE;
    m_dlgDetail.ShowWindow(SW_HIDE);
    return TRUE;
}

void CSMSDlg::ShowDetail(BOOL show)
{
    if (m_dlgDetail.GetSafeHwnd() != nullptr)
        m_dlgDetail.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

LRESULT CSMSDlg::OnShowDetail(WPARAM wParam, LPARAM)
{
    // Takes over the sender's heap record and frees it on every return.
    std::unique_ptr<CSMSRecord> record(reinterpret_cast<CSMSRecord*>(wParam));
    if (!record || m_dlgDetail.GetSafeHwnd() == nullptr)
        return 0;
    m_dlgDetail.m_record = *record;
    m_dlgDetail.UpdataReview();
    // Read before the letter becomes C: it picks the buttons, with outbox buttons for letters
    // other than N and R.
    const TCHAR from = m_chCurPane;
    HideCurrentPane();
    m_dlgList.ShowWindow(SW_HIDE);
    if (from == L'N')
        m_dlgDetail.ShowReportButtons();
    else if (from == L'R')
        m_dlgDetail.ShowInboxButtons();
    else
        m_dlgDetail.ShowOutboxButtons();
    ShowDetail(TRUE);
    m_dlgDetail.SetFocus();
    m_chCurPane = L'C';
    MarkView(m_nCurView, FALSE);
    // With no current view, clicking the same folder button again makes a full switch back.
    m_nCurView = VIEW_NONE;
    InvalidateTitle();
    return 0;
}
