// The splash picture, shown on a thread of its own while the main window starts. It closes at
// the later of its display time and the main window's "start-up done" signal.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

class CSplashScreen;

class CSplashThread : public CWinThread {
public:
    // A missing close signal never holds start-up longer than the display time and this.
    static constexpr DWORD kCloseWaitMarginMs = 5000;
    static constexpr DWORD kThreadEndWaitMs = 2000;

    // Members the picture window reads, in this order.
    CString m_strBmpPath;
    HWND m_hSplashWnd = nullptr;
    UINT m_uDisplayTime = 3000;
    HWND m_hMainWnd = nullptr;
    HANDLE m_hStartupDone = nullptr;
    HANDLE m_hClosed = nullptr;
    CSplashScreen* m_pSplash = nullptr;

    CSplashThread();
    ~CSplashThread() override;

    // User-interface thread. FALSE when a splash thread was already started in this process.
    static BOOL Start(LPCTSTR lpBmpPath, HWND hMainWnd, UINT uDisplayTime);
    // User-interface thread: signals the start-up done and returns once the picture closed
    // (or the bound ran out, which is logged). Does nothing when no splash was started.
    static void Stop();
    // Ends and deletes a stopped splash thread, so that a later Start shows a picture again.
    static void Forget();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
};

extern CSplashThread* g_pSplashThread;

class CSplashScreen : public CWnd {
public:
    explicit CSplashScreen(CSplashThread* pInfo);
    ~CSplashScreen() override;

    // FALSE (and no window) when the picture does not load or the window cannot be made.
    BOOL Create();
    void Close();
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_bitmap;
    CSplashThread* m_pInfo;
    BOOL m_bTimeUp = FALSE;
    BOOL m_bReady = FALSE;
    BOOL m_bClosed = FALSE;
};
