// What the jobs that move messages off a device store share: a worker thread
// hands each message to the window that stores it on the PC and deletes it
// on the device only once the PC has it.
//
//   WM_SMS_SIM_RECORD          sent; wParam a heap SSmsMsgType (new) that the
//                              window deletes, also when it refuses; lParam the
//                              device index. Result: nonzero once stored.
//   WM_SMS_IMPORT_INDEX_DONE   sent just before the message is deleted on the
//                              device; wParam the index. The window stops
//                              treating that index as its own, so a message the
//                              device files under it afterwards is read as new.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

// How long the window may take to store one message.
constexpr UINT kSmsHandOverTimeoutMs = 15000;

// Sends a heap block the window frees, waiting at most the time limit above; TRUE with the
// window's answer in result. A block that never got there is freed here; one that timed out
// may still reach the window, which frees it then (GetLastError() tells the two apart).
template <class T>
BOOL SendOwnedBlock(HWND hWnd, UINT msg, T* block, LPARAM lParam, LRESULT& result)
{
    if (block == nullptr)
        return FALSE;
    DWORD_PTR answer = 0;
    if (SendMessageTimeout(hWnd, msg, reinterpret_cast<WPARAM>(block), lParam, SMTO_NORMAL, kSmsHandOverTimeoutMs,
                           &answer)) {
        result = static_cast<LRESULT>(answer);
        return TRUE;
    }
    if (GetLastError() != ERROR_TIMEOUT)
        delete block;
    return FALSE;
}

// TRUE when the window answered that the PC stored the message. After a time
// limit passed the window may still get the block later (it frees it then);
// the message stays on the device, so at worst it comes in twice.
BOOL HandOverDeviceSms(HWND hOwner, const SSmsMsgType& msg, DWORD dwIndex);

// Starts a job's worker thread (the handle, or NULL when it cannot start).
typedef HANDLE (*PFN_SMS_START_THREAD)(LPTHREAD_START_ROUTINE pfn, LPVOID pParam);
HANDLE StartSmsJobThread(LPTHREAD_START_ROUTINE pfn, LPVOID pParam);
// Replaces how the jobs start their threads; NULL gives back the platform's own.
void SetSmsJobThreadStarter(PFN_SMS_START_THREAD pfn);

// Tells the window the index is done with, then deletes the message on the
// device; a failed delete only logs (the message stays there).
void DeleteHandedOverSms(HWND hOwner, DWORD dwIndex);
