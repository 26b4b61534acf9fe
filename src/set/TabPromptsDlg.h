// Options page: how an incoming call is announced (alert window, ring tone, earphone ring).
#pragma once

#include "set/AlertPageDlg.h"
#include "set/OptionSettings.h"

class CTabPromptsDlg : public CAlertPageDlg {
public:
    enum { IDD = 219 };
    enum {
        IDC_HAVEWND = 1032,
        IDC_PATH = 1033,
        IDC_PLAY = 1034,
        IDC_DEFAULT = 1041,
        IDC_BROWSE = 1043,
        IDC_EARPHONE = 1110,
        IDC_GROUP = 2190,
        IDC_PATH_LABEL = 2191,
    };
    // The device's alert volume: its kind, and the level of an earphone ring.
    static constexpr unsigned char kVolumeDevice = 0;
    static constexpr unsigned char kEarphoneLevel = 2;

    explicit CTabPromptsDlg(CWnd* parent = nullptr);
    ~CTabPromptsDlg() override;

    void ReadDataFromFile() override;
    void ReadDefault() override;
    SaveResult SetDataToFile() override;

    // Takes the fields into the members.
    void TakeValues();
    const options::CallAlertSettings& GetSettings() const { return m_settings; }
    BOOL IsEarphoneKnown() const { return m_bEarphoneKnown; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CString& SoundPath() override { return m_settings.strVoicePath; }
    afx_msg void OnBrowse() { BrowseSound(); }
    afx_msg void OnPlay() { PlaySound(); }
    afx_msg void OnDefault();
    DECLARE_MESSAGE_MAP()

private:
    void ReadDeviceVolume();

    options::CallAlertSettings m_settings;
    int m_nHaveWnd = 1;
    int m_nEarphone = 0;
    // The device answered the volume query: the earphone check is enabled and written.
    BOOL m_bEarphoneKnown = FALSE;
};
