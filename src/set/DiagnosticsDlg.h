// What the modem reports about itself: serial number, library, firmware and hardware
// versions, and how full the message and contact stores are on the SIM and in the device.
#pragma once

#include <ui/ui.h>

class CDiagnosticsDlg : public CDialog {
public:
    enum { IDD = 29000 };
    enum {
        IDC_DEVICE_SMS = 29021,
        IDC_DEVICE_PB = 29031,
        IDC_SIM_SMS = 29020,
        IDC_SIM_PB = 29030,
        IDC_ESN = 29040,
        IDC_API_VERSION = 29050,
        IDC_FIRMWARE = 29060,
        IDC_HARDWARE = 29070,
        IDC_LABEL_DEVICE_SMS = 1157,
        IDC_LABEL_DEVICE_PB = 1158,
        IDC_LABEL_SIM_SMS = 1159,
        IDC_LABEL_SIM_PB = 1160,
        IDC_LABEL_ESN = 1161,
        IDC_LABEL_API_VERSION = 1162,
        IDC_LABEL_FIRMWARE = 1163,
        IDC_LABEL_HARDWARE = 1164,
    };
    enum : UINT_PTR { ID_TIMER_READ = 4016 };
    static constexpr UINT kReadDelayMs = 50;
    // How far the rows below the serial number move up when it is hidden.
    static constexpr int kEsnRowHeight = 40;

    explicit CDiagnosticsDlg(CWnd* parent = nullptr);
    ~CDiagnosticsDlg() override;

    // The texts shown, in row order (device messages, device contacts, SIM messages, SIM
    // contacts, ESN, library, firmware, hardware).
    CString m_strDeviceSms, m_strDevicePb, m_strSimSms, m_strSimPb;
    CString m_strEsn, m_strApiVersion, m_strFirmware, m_strHardware;

    // Reads every value from the device into the members (the timer's work).
    void ReadDeviceInfo();
    BOOL IsReadDone() const { return m_bReadDone; }

    // An 8-bit text of a fixed device field: up to the first NUL, at most size bytes.
    static CString FieldText(const char* field, size_t size);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void HideEsnRow();
    BOOL m_bReadDone = FALSE;
};
