// The application object: the start-up checks in their order, the main window run as the
// program's main loop, the accelerators, the click report and the Help command.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "ResMgr/ResFormat.h"

class CKesTroRZ300App : public CWinApp {
public:
    // How InitInstance ended (it always returns FALSE).
    enum StartResult {
        START_NOT_RUN = 0,
        START_SECOND_INSTANCE,       // handed over to the running program
        START_RESOURCES_FAILED,
        START_NO_MODULE_PATH,
        START_NO_SYSCONFIG,
        START_SCREEN_TOO_SMALL,
        START_UPGRADE_DECLINED,
        START_UPGRADE_FAILED,
        START_DATABASE_FAILED,
        START_RAN,                   // the main window ran and has closed
    };
    static constexpr int kMinScreenWidth = 800;
    static constexpr int kMinScreenHeight = 600;
    static constexpr int kMinColourBits = 9;
    enum { IDR_ACCELERATOR = 130, kMainIconId = 1000 };

    CKesTroRZ300App();
    ~CKesTroRZ300App() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Help (F1 and the Help menu): the help window, or the useful numbers with "KV Support".
    void OnHelp();

    StartResult GetStartResult() const { return m_startResult; }
    // The window a second start handed over to (0 when none).
    HWND GetHandedOverWnd() const { return m_hHandedOver; }
    HACCEL GetAccelerators() const { return m_hAccel; }

protected:
    // The parts of start-up a test replaces.
    virtual void GetScreenCaps(int& width, int& height, int& bitsPerPixel);
    // FALSE on failure, with result 1 to 3 when the user declined or the backup failed.
    virtual BOOL UpgradeDatabase(int& result);
    virtual BOOL OpenDatabase(WORD& errorLetter);
    virtual void RunMainWindow();

private:
    BOOL HandOverToRunningInstance(const CString& name);
    void OpenHelpFile();

    HANDLE m_hSemaphore = nullptr;
    HACCEL m_hAccel = nullptr;
    StartResult m_startResult = START_NOT_RUN;
    HWND m_hHandedOver = nullptr;
};

// Error boxes of the application: the resource text formatted with the arguments.
int AppFormatErrorBox(LPCTSTR textId, const CResArgs& args);
int ResErrorBox(HWND owner, LPCTSTR textId, const CResArgs& args);
