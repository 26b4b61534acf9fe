// The thread that runs the sliding pop-up (CNotifierWnd): the call page owns one
// in call mode, the SMS page one in message mode. The owner drives it only by the
// thread messages WM_CALL_NOTIFY_SHOW .. WM_CALL_NOTIFY_SETCANCELBTN.
#pragma once

#include <win/win.h>

#include "controls/NotifierWnd.h"

// The heap record of WM_CALL_NOTIFY_SHOW: the sender allocates it with new, the
// notifier thread deletes it after use; when the post fails the sender deletes it.
struct SNotifyShowInfo {
    CString strTitle;
    CString strLine1;
    CString strLine2;
    DWORD dwAppear = 0;
    DWORD dwStay = 0;
    DWORD dwDisappear = 0;
    DWORD dwFlag = 0;
};

class CNotifyThread : public CWinThread {
public:
    enum { kModeMessage = 0, kModeCall = 1 };
    // Start waits this long for the pop-up to be ready, Stop this long for the thread to end.
    static constexpr DWORD kStartWaitMs = 5000;
    static constexpr DWORD kStopWaitMs = 5000;

    CNotifyThread();
    ~CNotifyThread() override;

    // Starts the thread and returns once it takes messages with its pop-up made;
    // FALSE when the thread or the pop-up could not be made.
    BOOL Start(HWND owner, int mode);
    // The window told when the pop-up starts and ends a slide.
    void SetNotifyWnd(HWND hwnd);
    // Closes the pop-up and ends the thread, waiting at most the stop bound (logged
    // when hit); TRUE when the thread has ended.
    BOOL Stop();
    void SetStopWait(DWORD ms) { m_dwStopWaitMs = ms; }
    BOOL IsRunning() const;

    // text cut to width pixels in the DC's font, with "..." where it does not
    // fit; FALSE (out unchanged) when no character would be left.
    static BOOL FitWithEllipsis(CDC* pDC, const CString& text, int width, CString& out);

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CNotifierWnd m_wndNotifier;
    HWND m_hOwner = nullptr;
    int m_nMode = kModeCall;

private:
    BOOL SetUpNotifier();
    void OnShow(SNotifyShowInfo* info);
    void OnHide(BOOL animate);
    void OnStayShown(BOOL stay);
    void OnSetCancelButton(LPCTSTR bitmapId, LPCTSTR textId);

    HANDLE m_hReady = nullptr;
    BOOL m_bReadyOk = FALSE;
    DWORD m_dwStopWaitMs = kStopWaitMs;
};
