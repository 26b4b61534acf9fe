// Dialog 20000: the modem's sending settings for short messages (priority,
// privacy, delivery reports, validity period), read from the device when the
// dialog opens and written back on OK.
//
// OK starts from the record that was read and changes only what the user
// changed: the service-centre number and any value the boxes cannot show stay
// as the device had them. After a failed read there is nothing to start from,
// so OK stays disabled.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "HostAPI.h"

#include <vector>

class CSMSSetDlg : public CDialog {
public:
    enum { IDD = 20000 };
    enum {
        IDC_SMSSET_PRIORITY = 20030,
        IDC_SMSSET_PRIVACY = 20031,
        IDC_SMSSET_REPORTS = 20032,
        IDC_SMSSET_VALIDITY = 20040,
        IDC_SMSSET_LABEL_PRIORITY = 20041,
        IDC_SMSSET_LABEL_PRIVACY = 20042,
        IDC_SMSSET_LABEL_REPORTS = 20043,
        IDC_SMSSET_LABEL_VALIDITY = 20044,
    };
    enum { TIMER_LOAD = 4016 };
    static constexpr UINT kLoadDelayMs = 50;

    explicit CSMSSetDlg(CWnd* pParent = nullptr);
    ~CSMSSetDlg() override;

    // The validity entries' periods in seconds, in box order.
    static const DWORD kValidityPeriods[4];
    // The first entry whose period is at least the value; -1 above the last.
    static int CalcValidityIndex(DWORD dwValidity);

    // TRUE once the device's settings were read.
    BOOL IsLoaded() const { return m_bLoaded; }
    // The record as OK would write it now.
    SSmsConfigType BuildConfig() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnSelchangePriority();
    DECLARE_MESSAGE_MAP()

private:
    void LoadConfig();
    void FillPriority();
    void FillPrivacy();
    void FillReports();
    void FillValidity();
    void ApplyPriorityRule();

    CComboBox m_comboReports;
    CComboBox m_comboPrivacy;
    CComboBox m_comboPriority;
    CComboBox m_comboValidity;
    uint32_t m_dwErr = 0;
    std::vector<DWORD> m_listValidity;

    SSmsConfigType m_config{};  // as read from the device
    BOOL m_bLoaded = FALSE;
    // The selections the record gave, to tell what the user changed.
    int m_initPriority = -1, m_initPrivacy = -1, m_initReports = -1, m_initValidity = -1;
};
