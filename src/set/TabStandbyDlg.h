// Options page: whether the computer may go to standby or hibernation while the program runs.
#pragma once

#include "set/OptionSettings.h"
#include "set/TabPageDlg.h"

class CTabStandbyDlg : public CTabPageDlg {
public:
    enum { IDD = 185 };
    enum { IDC_PREVENT = 35100, IDC_ALLOW = 35101, IDC_DEFAULT = 1042, IDC_GROUP = 1850 };

    explicit CTabStandbyDlg(CWnd* parent = nullptr);
    ~CTabStandbyDlg() override;

    void ReadDataFromFile() override;
    void ReadDefault() override;
    SaveResult SetDataToFile() override;

    const options::StandbySettings& GetSettings() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnDefault();
    DECLARE_MESSAGE_MAP()

private:
    options::StandbySettings m_settings;
};
