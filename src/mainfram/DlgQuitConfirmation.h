// Dialog 103: on closing, quit the program only or also shut the device down.
//
//   CDlgQuitConfirmation dlg(parent);
//   if (dlg.DoModal() == IDOK) { quit; if (dlg.IsShutDown()) switch the device off first }
//   // IDCANCEL: the program stays open
#pragma once

#include <ui/ui.h>
#include <win/win.h>

class CDlgQuitConfirmation : public CDialog {
public:
    enum { IDD = 103 };
    enum { IDC_QUIT_ICON = 1192, IDC_QUIT_TEXT = 1193, IDC_QUIT_APP = 1194, IDC_QUIT_SHUTDOWN = 1195 };
    // The program's icon.
    enum { IDI_QUIT_ICON = 1000 };

    explicit CDlgQuitConfirmation(CWnd* pParent = nullptr);
    ~CDlgQuitConfirmation() override;

    // After IDOK: TRUE when the device is to be shut down as well.
    BOOL IsShutDown() const { return m_nChoice == 1; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnBtnQuitApp();
    afx_msg void OnBtnShutDown();
    DECLARE_MESSAGE_MAP()

private:
    int m_nChoice = 0;   // 0 quit the program only, 1 shut the device down too
};
