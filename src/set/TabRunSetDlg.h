// Options page: what happens when the program starts.
#pragma once

#include "set/OptionSettings.h"
#include "set/TabPageDlg.h"

class CTabRunSetDlg : public CTabPageDlg {
public:
    enum { IDD = 29001 };
    enum { IDC_AUTORUN = 1030, IDC_STARTMIN = 1031, IDC_AUTOCHKSMS = 1032, IDC_DEFAULT = 1040, IDC_GROUP = 29002 };

    explicit CTabRunSetDlg(CWnd* parent = nullptr);
    ~CTabRunSetDlg() override;

    void ReadDataFromFile() override;
    void ReadDefault() override;
    SaveResult SetDataToFile() override;

    // Follows the screen only after SetDataToFile; until then it holds what was last read or
    // reset.
    const options::RunSettings& GetSettings() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Whether the user may change the machine-wide start-up settings.
    virtual BOOL IsAdministrator() const;
    afx_msg void OnDefault();
    DECLARE_MESSAGE_MAP()

private:
    options::RunSettings m_settings;
    // Check states for DDX_Check, 0 or 1. They start at the same values ReadDefault sets: 0, 0 and
    // 1.
    int m_nAutoRun = 0;
    int m_nStartMin = 0;
    int m_nAutoChkSMS = 1;
};
