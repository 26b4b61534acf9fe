// The message detail pane of the SMS page (dialog 18088): one message of the inbox, the
// outbox or the status reports in full, with Reply, Send, Forward, Call, Get number and
// Delete. It acts only by messages: numbers to the main window, folder work to the page.
#pragma once

#include <ui/ui.h>

#include "controls/BmpBtnEx.h"
#include "controls/EditEx.h"
#include "controls/StaticEx.h"
#include "database/SMSRecord.h"
#include "sms/SMSPane.h"

class CSMSDetailDlg : public CSMSPane {
public:
    enum { IDD = 18088 };
    enum {
        IDC_BTN_DELETE = 18052,
        IDC_DETAIL_NAME = 18078,
        IDC_DETAIL_TIME = 18079,
        IDC_BTN_REPLY = 18081,
        IDC_BTN_SEND = 18082,
        IDC_BTN_CALL = 18083,
        IDC_BTN_GET_NUMBER = 18084,
        IDC_BTN_FORWARD = 18085,
        IDC_DETAIL_CONTENT = 18130,
    };

    explicit CSMSDetailDlg(CWnd* pParent = nullptr);
    ~CSMSDetailDlg() override;

    // ---- called by the SMS page after it copied the message into m_record ----
    void UpdataReview();
    void ShowReportButtons();
    void ShowInboxButtons();
    void ShowOutboxButtons();

    CString GetNameLine() const { return m_strName; }
    CString GetTimeLine() const { return m_strTime; }

    CSMSRecord m_record;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Esc goes back to the message's folder.
    void OnCancel() override;
    // Esc inside the pane is the pane's, not the page's.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg void OnBtnReply();
    afx_msg void OnBtnSend();
    afx_msg void OnBtnForward();
    afx_msg void OnBtnCall();
    afx_msg void OnBtnGetNumber();
    afx_msg void OnBtnDelete();
    std::vector<CRect> GetFrames() const override { return {m_rcContent}; }
    DECLARE_MESSAGE_MAP()

private:
    // The number when the device can dial or write to it; otherwise says so and FALSE.
    BOOL UsableNumber(CString& strNumber);
    // Posts a heap text to the main window; it is freed here when the post fails.
    void PostToMain(UINT message, CString* pText, CString* pExtra = nullptr);
    void PostToPage(UINT message, WPARAM wParam);
    void ShowButtons(BOOL call, BOOL number, BOOL send, BOOL reply, BOOL forward);
    CString FitNameLine(const CString& line);

    CBmpBtnEx m_btnForward, m_btnCall, m_btnGetNumber, m_btnDelete, m_btnReply, m_btnSend;
    CString m_strName;
    CString m_strTime;
    CString m_strContent;
    CStaticEx m_stName;
    CEditEx m_editContent;
    CStaticEx m_stTime;
    CRect m_rcContent{0, 65, 459, 353};
    CRect m_rcTime{5, 11, 459, 32};
    CRect m_rcName{5, 43, 459, 64};
};
