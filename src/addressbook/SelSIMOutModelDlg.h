// The copy-or-move chooser (dialog 21082) asked before the SIM contacts come to the PC.
#pragma once

#include <ui/dialog.h>

class CSelSIMOutModelDlg : public CDialog {
public:
    enum { IDD = 21082 };
    enum { IDC_MODE_COPY = 21083, IDC_MODE_MOVE = 21084, IDC_MODE_COPY_TEXT = 1133, IDC_MODE_MOVE_TEXT = 1134 };

    explicit CSelSIMOutModelDlg(CWnd* parent = nullptr);
    BOOL IsMove() const { return m_nMode == 1; }

    int m_nMode = 0;   // 0 copy, 1 move

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
