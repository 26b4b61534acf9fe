// The call page (dialog 12000), module 0 of the main window: the one voice call the program
// handles at a time. It dials, answers, refuses, ends and flashes through the device
// library, follows the call through the device's call events, stores the call's record and
// tells the main window what happened.
#pragma once

#include "call/CallApi.h"
#include "call/CallBmpClickButton.h"
#include "call/CallBmpVolume.h"
#include "call/CallClock.h"
#include "call/CallDb.h"
#include "call/CallLastRecordDlg.h"
#include "call/CallTransEdit.h"
#include "call/NotifyThread.h"
#include "controls/BitmapEx.h"
#include "controls/ModulePage.h"
#include "database/CallRecord.h"
#include "util/WaveMidi.h"

class CBmpEx;

#include <vector>

class CCallDlg : public CModulePage {
public:
    enum { IDD = 12000 };
    enum {
        IDC_CALL_TITLE = 12001,
        IDC_CALL_TIME = 13210,     // clock, or the talk time during a call
        IDC_CALL_STATUS = 13220,   // status line of the screen
        IDC_CALL_NAME = 13230,     // name line
        IDC_CALL_LOGO = 13231,     // logo of the idle screen
        IDC_CALL_CUT = 13140,
        IDC_CALL_DIAL = 13150,
        IDC_CALL_BOOK = 13160,
        IDC_CALL_CLR = 13170,
        IDC_CALL_NUMBER = 13190,
        IDC_CALL_EMERGENCY = 1120,
        IDC_KEY_2 = 13010,
        IDC_KEY_3 = 13020,
        IDC_KEY_5 = 13030,
        IDC_KEY_6 = 13040,
        IDC_KEY_8 = 13050,
        IDC_KEY_9 = 13060,
        IDC_KEY_0 = 13070,
        IDC_KEY_HASH = 13080,
        IDC_VOLUME_UP = 13090,
        IDC_KEY_1 = 13100,
        IDC_KEY_4 = 13110,
        IDC_KEY_7 = 13120,
        IDC_KEY_STAR = 13130,
        IDC_VOLUME_DOWN = 13180,
        IDC_VOLUME_SLIDER = 13240,
        IDC_CALL_SPEAKER = 13250,
        IDC_CALL_MUTE = 13260,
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
    // Records kept of each type in the call log.
    static constexpr int kMaxRecordsPerType = 1000;
    // How long a waiting call is offered in the pop-up.
    static constexpr DWORD kWaitingStayMs = 30000;
    static constexpr int kMaxEmergencyNumbers = RZ_EMERGENCY_MAX;
    static constexpr int kMaxServiceNumbers = 20;

    // An extra party of the call: its record and when it came, on the monotonic clock.
    struct SCallLeg {
        CCallRecord record;
        ULONGLONG startTicks = 0;
        BOOL bCallItself = FALSE;   // the copy of the call's own record
    };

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
    const CString& GetLcdMessage() const { return m_strLcdMessage; }

    // What the page last heard from the main window.
    BOOL IsEmergencyMode() const { return m_bEmergencyMode; }
    int GetPBReadyMask() const { return m_nPBReady; }

    const std::vector<SCallLeg>& GetCallLegs() const { return m_lstCallLegs; }
    const std::vector<SCallLeg>& GetFlashLegs() const { return m_lstFlashLegs; }
    BOOL IsWaitingShown() const { return m_bWaitingShown; }
    // Clocks of the records and durations; the PC's unless a test gives others.
    void SetClock(const CCallClock* clock);
    CNotifyThread& GetNotifyThread() { return m_notifyThread; }
    const CWaveMidi& GetRingWave() const { return m_ringWave; }

    // Whole seconds since a moment of the monotonic clock; never negative.
    int GetElapsedSeconds(ULONGLONG startTicks) const;
    // The ring tone: "CallVoicePath" when that file exists, else "callvoice.wav" in the
    // program folder when it exists, else empty.
    static CString GetRingPath();

    // The device's activation numbers: at most its capacity, lengths within their field, no
    // empty entry.
    static std::vector<CString> OtaspNumbersFrom(const SOtaspNumType* list, uint32_t count);
    // TRUE when the number begins with one of the activation numbers.
    static BOOL IsOtaspNumber(const std::vector<CString>& list, const CString& number);
    const std::vector<CString>& GetOtaspNumbers() const { return m_lstOtaspNumbers; }
    // TRUE when the number is the beginning (exact: the whole) of one of the first count
    // entries; FALSE for an empty number.
    static BOOL MatchNumberInList(int count, const CString& number, const CString* list, BOOL exact);
    // The device's emergency list without its empty entries, at most its capacity, each entry
    // within its field; the count kept.
    static int EmergencyNumbersFrom(const SEmergencyNumType* list, uint32_t count,
                                    CString (&out)[kMaxEmergencyNumbers]);
    // "*228", or (not exact) its beginning.
    static BOOL IsMinLockNumber(const CString& number, BOOL exact);
    BOOL IsEmergencyNumberAllowed(const CString& number) const;
    BOOL IsEmergencyListFailed() const { return m_bEmergencyListFailed; }
    BOOL IsMinLockKnown() const { return m_bMinLockKnown; }
    const CString& GetMinLockMessage() const { return m_strMinLockMessage; }
    BOOL IsServiceNumber(const CString& number) const;
    int GetServiceCount() const { return m_nServiceCount; }

    // The idle clock: "YYYY-MM-DD   hh:mm:ss" for Chinese texts, else "MM/DD/YYYY   hh:mm:ss".
    static CString ClockText(const SYSTEMTIME& t, BOOL chinese);
    const CString& GetNameText() const { return m_strNameText; }
    const CRect& GetNumberBaseRect() const { return m_rcNumberBase; }

    // The event id's window message (0 for an id the page does not take).
    static UINT MessageOfEvent(DWORD dwEventId);

    // Dial pad and volume.
    enum { kPadKeys = 11 };
    BOOL IsMicMuted() const { return m_bMicMute; }
    const CCallBmpVolume& GetVolumeSlider() const { return m_sliderVolume; }
    const CString& GetDtmfNumber() const { return m_strDtmfNumber; }
    BOOL IsKeyReady() const { return m_bKeyReady; }
    // The earpiece maximum the device reported last (4 before the first read).
    static BYTE GetStoredMaxVolume();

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
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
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
    afx_msg void OnVolumeDown();
    afx_msg void OnVolumeUp();
    afx_msg void OnMicMute();
    afx_msg LRESULT OnVolumeMoved(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBtnDown(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBtnUp(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStarSingleClick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStarDoubleClick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBtnDblClk(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCallCharMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPadKillFocus();
    DECLARE_MESSAGE_MAP()

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // The contact picker in call mode: TRUE with a chosen number and name.
    virtual BOOL ChooseContact(CString& number, CString& name);
    // The last-calls pop-up: TRUE with a chosen number and name.
    virtual BOOL ChooseLastCall(CString& number, CString& name);
    // The clock of a Clr press, in milliseconds.
    virtual DWORD GetPadTicks() const { return ::GetTickCount(); }
    // One command to the pop-up's thread; FALSE when it could not be posted.
    virtual BOOL PostToNotifier(UINT message, WPARAM wParam, LPARAM lParam);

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
    BOOL StoreCallAndLegs(BOOL allSteps);

    // ---- records and legs ----
    void InitCallRecord(CCallRecord& record, TCHAR type, TCHAR isNew);
    void InitCallRecordFor(CCallRecord& record, const CString& name, const CString& number, TCHAR type,
                           TCHAR isNew);
    void AppendFirstLeg();
    void AppendFlashLeg(const CString& number);
    void MarkLastLeg(BOOL answered);
    void ShowLegTalking(const CCallRecord& leg);
    BOOL InsertCallRecord(CCallRecord& record);
    BOOL SaveCallLegs();
    BOOL SaveFlashLegs();
    BOOL SaveLegs(std::vector<SCallLeg>& legs);
    // The oldest record of the type when the type is full, 0 when it is not, -1 when it is
    // full and no oldest record is found.
    long FirstRecordIfFull(TCHAR type);
    // Deletes that record: its id, 0 for none, -1 when the delete failed.
    long DeleteFirstRecordIsFull(long firstId);

    // ---- device lists and their rules ----
    void ReadOtaspNumbers();
    void ReadEmergencyNumbers();
    void LoadServiceNumbers();
    BOOL IsEmergencyListMatch(const CString& number, BOOL exact) const;
    // FALSE (and the entry cleared) when no emergency number begins with the number.
    BOOL CheckEmergencyPrefix(const CString& number);
    BOOL IsMinActivateMode() const;
    // The typing rules of the MIN lock and emergency mode: TRUE when the entry was cleared.
    BOOL RejectsTypedNumber(const CString& text);
    void RejectEntry();

    // ---- alerting ----
    BOOL CheckIncomingBusy(const SCallEventIncomType& in);
    void ClosePopupDialogs();
    void AlertIncomingCall();
    void PlayRing();
    void ShowIncomingNotify();
    BOOL IsPopupWanted() const;
    void ShowWaitingCall(const CString& name, const CString& number, const CString& shown);
    void NotifyShow(const CString& title, const CString& text, DWORD appear, DWORD stay, DWORD disappear,
                    DWORD flag);
    void NotifyHide(BOOL slide);
    void NotifyAlways(BOOL on);
    void NotifySetCancelBtn(LPCTSTR bitmapId, LPCTSTR textId);
    void StopRing();

    // ---- contacts and checks ----
    CString FindName(const CString& number);
    BOOL IsThreeWayAllowed() const;
    BOOL IsMinLockRefused(const CString& number) const;

    // ---- dial pad, keyboard, tones and volume (CallDlgPad.cpp) ----
    void InitButtons();
    int GetDeviceVolume(BYTE kind, BYTE& volume, BYTE& maximum);
    int SetDeviceVolume(BYTE kind, BYTE volume);
    void ShowVolume(BYTE volume);
    void StepVolume(int delta);
    void ReadVolumes();
    void SetMicMute(BOOL mute);
    void SetMuteState(BOOL muted);
    void OnCallChar(WPARAM ch, LPARAM keyData);
    void TypeChar(WPARAM ch, LPARAM keyData);
    void SendDtmf(WPARAM ch);
    // Back to no key held: a running tone is stopped on the device.
    void ReleaseHeldKey();
    // The pad's part of a call's end: no key held, star key out of talk mode, microphone on.
    void ResetPad();

    // ---- display ----
    void ShowNumber(const CString& number);
    void ShowName(const CString& name);
    void ShowStatus(LPCTSTR textId);
    void InitLcd();
    void UpdateLcdDefault(BOOL stopTalkClock);
    void UpdateLcdNumber();
    void SetLcdNumber(const CString& number);
    void FitLcdName(const CString& name);
    void UpdateLcdDialing();
    void UpdateLcdLinking();
    void UpdateLcdIncoming();
    void UpdateLcdTalking();
    // The screen while the digits sent during the call are shown.
    void ShowDtmfDisplay();
    void ShowCallScreen(LPCTSTR statusId);
    void PlaceNameLabel();
    void ShowClock();
    void SetLabel(int id, const CString& text);
    void ShowLabel(int id, BOOL show);
    void DestroyPictures();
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
    CCallDb m_callDb;
    std::vector<SCallLeg> m_lstCallLegs;
    std::vector<SCallLeg> m_lstFlashLegs;
    CWaveMidi m_ringWave;
    CNotifyThread m_notifyThread;
    CCallLastRecordDlg m_dlgLastRecord;
    CDialog* m_pBookDlg = nullptr;   // the contact picker while it is open
    std::vector<CString> m_lstOtaspNumbers;
    // The screen.
    CBitmapEx m_bmpLcd;
    CBitmapEx m_bmpKeypad;
    CSize m_szLcd;
    CSize m_szKeypad;
    CFont m_fontLabel;
    CFont m_fontNumber;
    CRect m_rcNumberBase;
    CRect m_rcName;
    CString m_strStatusText;
    CString m_strNameText;
    CString m_strNumberText;
    CString m_strTimeText;
    CString m_strLogoText;
    std::vector<CBmpEx*> m_lstPictures;
    BOOL m_bIsShow = FALSE;
    int m_nEmergencyCount = 0;
    CString m_strEmergencyNumbers[kMaxEmergencyNumbers];
    BOOL m_bEmergencyListFailed = FALSE;
    CString m_strMinLockMessage;
    int m_nServiceCount = 0;
    CString m_strServiceNumbers[kMaxServiceNumbers];
    BOOL m_bSettingNumber = FALSE;
    CCallTransEdit m_editNumber;

    CBmpButton m_btnKeys[kPadKeys];
    CCallBmpClickButton m_btnStar;
    CBmpButton m_btnDial, m_btnCut, m_btnClr, m_btnBook, m_btnMute, m_btnVolDown, m_btnVolUp;
    CCallBmpVolume m_sliderVolume;
    CStatic m_picSpeaker;
    CBitmapEx m_bmpSpeaker;
    HACCEL m_hAccel = nullptr;
    BOOL m_bMicMute = FALSE;
    int m_nShownVolume = 0;
    BOOL m_bDtmfKeyDown = FALSE;
    BOOL m_bKeyReady = TRUE;
    UINT m_nDtmfVirtKey = 0;
    MSG m_msgDtmfKey{};
    BOOL m_bDtmfKeyPending = FALSE;
    BOOL m_bDtmfDblClk = FALSE;
    BOOL m_bToneRunning = FALSE;   // a continuous tone was started and not yet stopped
    WPARAM m_chToneRunning = 0;
    DWORD m_dwClrDownTick = 0;
    DWORD m_dwClrUpTick = 0;

    DWORD m_dwMinLock = 1;
    BOOL m_bMinLockKnown = FALSE;
    int m_nPBReady = 0;
};
