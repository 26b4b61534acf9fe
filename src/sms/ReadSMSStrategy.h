// The job that moves the unread messages of one device store into the PC
// store, one message a step, on a CProgressThread.
//
// No message leaves the device before the PC has stored it: each message is
// handed to the owner window as sms/SmsHandOver.h says, and only then deleted
// on the device; otherwise it stays there and counts as failed.
//
// Posted to the owner: WM_PROGRESS_ERROR (caption id, text id) when a read
// fails, and WM_SMS_THREAD_EXIT (read, failed) at the end of every run. The
// worker shows no window itself. Voice-mail indications (kinds 6 and 7) post
// WM_VOICEMAIL_COUNT to the application's main window.
#pragma once

#include "controls/AbsProgressStrategy.h"

#include <win/win.h>

#include "HostAPI.h"

#include <vector>

class CWnd;

class CReadSMSStrategy : public CAbsProgressStrategy {
public:
    // dwMemory: 0 the SIM (DEV_STORE_SIM), 1 the modem's memory (DEV_STORE_NV).
    // Built on the user-interface thread: it takes the owner's and the main
    // window's handles from there.
    CReadSMSStrategy(CWnd* pOwner, DWORD dwMemory);
    // Gives back a device list that End did not (a job discarded unrun).
    ~CReadSMSStrategy() override;

    // On the owner's thread, before the thread starts: reads the store's list
    // and the unread indexes; TRUE when there is at least one unread message.
    BOOL LoadMsgIndexes();

    BOOL First() override;
    void End() override;
    BOOL IsDone() override;
    void Next() override;
    int Progress() override;
    int Execute() override;

    // Where voice-mail counts go (the application's main window by default).
    void SetVoiceMailWnd(HWND hWnd) { m_hMainWnd = hWnd; }
    int GetReadCount() const { return m_nRead; }
    int GetFailedCount() const { return m_nFailed; }
    const std::vector<DWORD>& GetUnreadIndexes() const { return m_arrUnread; }

    // The byte of a voice-mail indication with its count.
    static constexpr size_t kVoiceMailCountOffset = 278;
    static constexpr size_t kTextOffset = 48;

protected:
    // The owner's answer: TRUE when it stored the entry.
    BOOL HandOver(const SSmsMsgType& entry);
    void DeleteOnDevice(DWORD dwIndex);
    void ReleaseList();

    SSmsListType m_smsList{};
    DWORD m_dwMemory;
    int m_nPos = 0;
    int m_nFailed = 0;
    int m_nRead = 0;
    std::vector<DWORD> m_arrUnread;

private:
    HWND m_hOwner = nullptr;
    HWND m_hMainWnd = nullptr;
    bool m_bListHeld = false;
};
