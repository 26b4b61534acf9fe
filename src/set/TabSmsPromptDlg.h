// Options page: how a new short message is announced (alert window, alert tone).
#pragma once

#include "set/AlertPageDlg.h"
#include "set/OptionSettings.h"

class CTabSmsPromptDlg : public CAlertPageDlg {
public:
    enum { IDD = 227 };
    // The path and Play ids differ from those of the call page (1037 and 1039 here, 1033 and 1034
    // there), so the constructor passes them to the base class.
    enum {
        IDC_HAVEVOICE = 1035,
        IDC_HAVEWND = 1036,
        IDC_PATH = 1037,
        IDC_BROWSE = 1038,
        IDC_PLAY = 1039,
        IDC_DEFAULT = 1191,
        IDC_GROUP = 2270,
    };

    explicit CTabSmsPromptDlg(CWnd* parent = nullptr);
    ~CTabSmsPromptDlg() override;

    void ReadDataFromFile() override;
    void ReadDefault() override;
    SaveResult SetDataToFile() override;

    // Also called by CTabSetDlg::OnOK before the path check, so the check sees what was typed
    // last.
    void TakeValues();
    const options::SmsAlertSettings& GetSettings() const { return m_settings; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Returns the stored string itself, the one DDX_Text binds to IDC_PATH, not a copy.
    CString& SoundPath() override { return m_settings.strVoicePath; }
    afx_msg void OnBrowse() { BrowseSound(); }
    afx_msg void OnPlay() { PlaySound(); }
    afx_msg void OnHaveVoice();
    afx_msg void OnDefault();
    DECLARE_MESSAGE_MAP()

private:
    // The path field, Browse and Play follow the alert-tone check.
    void EnableToneControls(BOOL enable);

    options::SmsAlertSettings m_settings;
    int m_nHaveWnd = 1;
    int m_nHaveVoice = 1;
};
