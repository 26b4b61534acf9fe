// The job that moves every message on the SIM into the PC store, one message
// a step, on a CProgressThread. The folder lists start it.
//
// A message leaves the SIM only once the PC has stored it (sms/SmsHandOver.h);
// one that cannot be stored stays there and counts as failed. A read that
// fails ends the run: it and the messages after it stay on the SIM.
//
// Posted to the owner: WM_PROGRESS_ERROR (caption id, text id) when a read
// fails, and WM_SMS_THREAD_EXIT (stored, failed) at the end of every run. The
// worker shows no window itself.
#pragma once

#include "controls/AbsProgressStrategy.h"

#include <win/win.h>

#include "HostAPI.h"

#include <vector>

class CWnd;

class CImportSimSMS : public CAbsProgressStrategy {
public:
    // Built on the user-interface thread, where it takes the owner's handle.
    explicit CImportSimSMS(CWnd* pOwner);
    // Gives back a device list that End did not (a job discarded unrun).
    ~CImportSimSMS() override;

    // On the user-interface thread, before the run: fetches the SIM's list.
    // FALSE, after its box, when the list cannot be read or is empty.
    BOOL LoadSimMsgList();

    BOOL First() override;
    void End() override;
    BOOL IsDone() override;
    void Next() override;
    int Progress() override;
    int Execute() override;

    // The indexes of the list, in order (after LoadSimMsgList).
    std::vector<DWORD> GetIndexes() const;
    int GetCount() const { return static_cast<int>(m_msgList.dwCount); }
    int GetSucceeded() const { return m_nSucceeded; }
    int GetFailed() const { return m_nFailed; }

private:
    void ReleaseList();

    SSmsListType m_msgList{};
    int m_nIndex = 0;
    int m_nFailed = 0;
    int m_nSucceeded = 0;
    HWND m_hOwner = nullptr;
    bool m_bListHeld = false;
};
