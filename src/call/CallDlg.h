// The call page (dialog 12000), module 0 of the main window: the one voice call the program
// handles at a time. It dials, answers, refuses, ends and flashes through the device
// library, follows the call through the device's call events, stores the call's record and
// tells the main window what happened.
#pragma once

#include "call/CallApi.h"
#include "call/CallLastRecordDlg.h"
#include "call/CallTransEdit.h"
#include "controls/ModulePage.h"
#include "database/CallRecord.h"

#include <vector>

class CCallDlg : public CModulePage {
public:
    enum { IDD = 12000 };
    enum {
        IDC_CALL_TITLE = 12001,
        IDC_CALL_HINT = 12002,
        IDC_CALL_STATUS = 12003,   // status line of the screen area
        IDC_CALL_NAME = 12004,     // name line
        IDC_CALL_CUT = 13140,
        IDC_CALL_DIAL = 13150,
        IDC_CALL_BOOK = 13160,
        IDC_CALL_CLR = 13170,
        IDC_CALL_NUMBER = 13190,
        IDC_CALL_EMERGENCY = 1120,
    };
    // m_enCallStatus
    enum {
        Call_Status_End = -1,
        Call_Status_Idle = 0,
        Call_Status_Typing = 1,
        Call_Status_Orig = 2,
        Call_Status_Conf = 3,
        Call_Status_Talking = 4,
        Call_Status_Incoming = 5,
        Call_Status_Dialout = 6,
    };
    enum { TIMER_IDLE_CLOCK = 4002, TIMER_TALK_CLOCK = 4003, TIMER_DISPLAY_INFO = 4004 };
    // End status and end status ex the page writes for an end it made itself.
    static constexpr BYTE kOwnEnd = 2;

    explicit CCallDlg(CWnd* pMainWnd = nullptr);
    ~CCallDlg() override;

    int GetCallStatus() const { return m_enCallStatus; }
    BOOL IsCallActive() const { return m_enCallStatus > Call_Status_Typing; }
    uint32_t GetCallHandle() const { return m_hCall; }
    BOOL IsCallEndOld() const { return Call_End_Is_Old; }
    const CString& GetCallNumber() const { return m_strCallNumber; }
    const CString& GetCallName() const { return m_strCallName; }
    const CCallRecord& GetCallRecord() const { return m_callRecord; }
    int GetTalkSeconds() const { return m_nTalkSeconds; }
    int GetCardStatus() const { return m_nCardStatus; }
    const CString& GetLcdMessage() const { return m_strLcdMessage; }

    // What the page last heard from the main window.
    DWORD GetMinLockStatus() const { return m_dwMinLock; }
    BOOL IsEmergencyMode() const { return m_bEmergencyMode; }
    int GetPBReadyMask() const { return m_nPBReady; }

    // The event id's window message (0 for an id the page does not take).
    static UINT MessageOfEvent(DWORD dwEventId);

protected:
    BOOL OnInitDialog() override;
    LPCTSTR GetCloseRefusal() const override;
    void OnCloseRefused(BOOL unsaved) override;
    void OnCardStateChanged(UINT message) override;
    void OnDeviceEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen) override;

    afx_msg void OnDial();
    afx_msg void OnCut();
    afx_msg void OnClr();
    afx_msg void OnBook();
    afx_msg void OnNumberChange();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnOriginateCall(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotifierOk(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefuse(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotifierClosed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeforeSwitchPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPBMReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMinLockStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyOn(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEmergencyOff(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

protected:
    // The contact picker in call mode: TRUE with a chosen number and name.
    virtual BOOL ChooseContact(CString& number, CString& name);
    // The last-calls pop-up: TRUE with a chosen number and name.
    virtual BOOL ChooseLastCall(CString& number, CString& name);

private:
    // ---- commands ----
    void OnDail();
    void OnAnswer();
    void OnFlash();
    void FlashWithNumber(const CString& number);
    // FALSE while the call is still up on the device after a refused end.
    BOOL EndCurCall();
    void TakeChosenNumber(const CString& number, const CString& name);
    BOOL PassesDialChecks(const CString& number, BOOL box);

    // ---- device events ----
    void OnCallOrig(const SCallEventOrigType* pOrig);
    void OnCallConf(uint32_t hCall, BOOL fromDevice);
    void OnCallConnect(uint32_t hCall);
    void OnCallEnd(const SCallEventEndType* pEnd);
    void OnCallIncome(const SCallEventIncomType* pIncom);
    void OnCallerId(const SCallEventIncomType* pIncom);
    void OnCallNotify(uint32_t hCall);
    void OnCallDisplayInfo(const SCallDisplayInfoType* pInfo);
    void PostSelfEvent(DWORD dwEventId, const void* data, DWORD len);
    BOOL IsCurrentCall(uint32_t hCall) const;

    // ---- end of a call ----
    BOOL DealCallEnd(const SCallEventEndType& end);
    void ShowEndCauseBox(const SCallEventEndType& end, TCHAR type, int duration);
    void ResetCallStatus();
    void EndByCardLoss();
    BOOL NeedSaveRecord() const;
    BOOL InsertCallRecord(CCallRecord& record);
    void InitCallRecord(CCallRecord& record, TCHAR type, TCHAR isNew);
    void StopRing();

    // ---- contacts and checks ----
    CString FindName(const CString& number);
    BOOL IsThreeWayAllowed() const;
    BOOL IsEmergencyNumberOk(const CString& number);
    BOOL IsMinLockRefused(const CString& number);

    // ---- display ----
    void ShowNumber(const CString& number);
    void ShowName(const CString& name);
    void ShowStatus(LPCTSTR textId);
    void UpdateLcdDefault(BOOL stopTalkClock);
    void UpdateLcdTalking();
    void SetDialFocus();
    CString GetNumberFieldText() const;
    void InitNumberField();
    void ShowBox(LPCTSTR textId, BOOL error = FALSE);
    void ActivateForeground();
    void SendToMain(UINT message, WPARAM wParam, LPARAM lParam);
    void PostToMain(UINT message, WPARAM wParam, LPARAM lParam);

    int m_enCallStatus = Call_Status_Idle;
    BOOL Call_End_Is_Old = FALSE;
    uint32_t m_hCall = 0;
    CString m_strCallNumber;
    CString m_strCallName;
    CString m_strOrigNumber;
    CCallRecord m_callRecord;
    int m_nCardStatus = 0;
    uint32_t m_dwErrCode = 0;
    BOOL m_bAnswerEnable = TRUE;
    BOOL m_bWaitingShown = FALSE;
    BOOL m_bDtmfStatus = FALSE;
    CString m_strDtmfNumber;
    int m_nTalkSeconds = 0;
    BOOL m_bEmergencyMode = FALSE;
    HWND m_hMainWnd = nullptr;
    CString m_strLcdMessage;
    RECT m_rcLcdMessage = {32, 335, 532, 394};
    CCallApi m_callApi;
    CCallLastRecordDlg m_dlgLastRecord;
    BOOL m_bSettingNumber = FALSE;
    CCallTransEdit m_editNumber;
    CFont m_fontNumber;

    DWORD m_dwMinLock = 1;
    BOOL m_bMinLockKnown = FALSE;
    int m_nPBReady = 0;
};
