// The About box: product name, welcome line and a web address that opens in the browser. The
// welcome line and the address can be customised in "SysConfig.dat".
#pragma once

#include "controls/StaticEx.h"

// The link label: opens its text as a web address, and only when that is http or https.
class CAboutLink : public CStaticEx {
protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog {
public:
    enum { IDD = 100 };
    enum {
        IDC_ICON = 1180,
        IDC_VERSION = 1135,
        IDC_COPYRIGHT = 1136,
        IDC_RIGHTS = 1137,
        IDC_PRODUCT = 1138,
        IDC_WELCOME = 1139,
        IDC_SITE_LABEL = 1187,
        IDC_LINK = 4228,
    };
    enum { IDI_PROGRAM = 1000 };

    explicit CAboutDlg(CWnd* parent = nullptr);
    ~CAboutDlg() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CAboutLink m_staticLink;
    HICON m_hIcon = nullptr;
    BOOL m_bOwnIcon = FALSE;
};

// The Help menu's About command (16).
INT_PTR ShowAboutDialog(CWnd* parent);
