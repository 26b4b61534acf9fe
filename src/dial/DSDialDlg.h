// The progress dialog of a dial (dialog 27006): each dial state as a text, the
// error of a failed dial with a new try offered, Cancel to hang up, and closing
// shortly after the connection stands.
#pragma once

#include <ui/ui.h>
#include <win/win.h>

#include "controls/BitmapEx.h"
#include "controls/BmpButton.h"
#include "controls/StaticEx.h"

class CDSDialDlg : public CDialog {
public:
    enum { IDD = 27006 };
    enum { IDC_DS_CONNECT = 22215, IDC_DS_STATUS = 27087 };
    enum : UINT_PTR { ID_TIMER_CLOSE = 27006 };
    static constexpr UINT kCloseDelayMs = 100;

    explicit CDSDialDlg(CWnd* pParent = nullptr);
    ~CDSDialDlg() override;

    // The resource id of the text for a dial state; NULL for a state without one.
    static LPCTSTR StateTextId(DWORD state);
    // The remote-access text of the error, else the system's, else the
    // service's own for its results, else QVIDS_DS_DIAL_FAILED.
    static CString GetRasErrorText(DWORD error);

    CString GetStatusText() const;
    BOOL IsConnectEnabled() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnConnect();
    afx_msg LRESULT OnRasDialEvent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDSStatusChg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    void ShowDialError(DWORD error);
    void SetStatus(LPCTSTR textId);

    CBmpButton m_btnCancel;
    CBmpButton m_btnConnect;
    CStaticEx m_status;
    CBitmapEx m_bkg;
    CSize m_bkgSize{340, 120};
    BOOL m_bSubscribed = FALSE;
};
