// The short-message module's calls on the device's message stores.
//
// CSmsApi (one instance, g_SmsApi) is what the storage manager and the SIM
// jobs use: each method tests the bound export, logs, calls it once and
// shows the box that goes with its failure over the owner window. It keeps
// no state but that window, so it may be called from any thread (the window
// layer shows a worker's box on the user-interface thread).
//
// GetSmsList and GetSmsTag serve the unread-message check that runs when a
// store becomes ready. They run on the user-interface thread: a failure is
// shown in an error box over the active window.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

class CSmsApi {
public:
    CSmsApi() = default;
    virtual ~CSmsApi();
    CSmsApi(const CSmsApi&) = delete;
    CSmsApi& operator=(const CSmsApi&) = delete;

    void SetOwnerWnd(HWND hOwner) { m_hOwner = hOwner; }
    HWND GetOwnerWnd() const { return m_hOwner; }

    // TRUE when the store answers ready. A failed query of the SIM store
    // always shows its box; "not ready" only with bPrompt.
    BOOL QuerySmsSimStatus(BOOL bPrompt);
    // A failed query of the modem store is only logged; "not ready" shows a
    // box with bPrompt.
    BOOL QuerySmsNvStatus(BOOL bPrompt);
    // The library writes the new message's index to *pdwIndex.
    BOOL AddSmsToSIM(const SSmsMsgType* pMsg, uint32_t* pdwIndex);
    BOOL AddSmsToNV(const SSmsMsgType* pMsg, uint32_t* pdwIndex);
    BOOL ReadSmsFromSIM(uint32_t dwIndex, SSmsMsgType* pMsg);
    BOOL ReadSmsFromNV(uint32_t dwIndex, SSmsMsgType* pMsg);
    BOOL DeleteSmsFromSIM(uint32_t dwIndex);
    BOOL DeleteSmsFromNV(uint32_t dwIndex);
    // The list belongs to the library until ReleaseSmsList gives it back.
    BOOL GetSmsListFromSIM(SSmsListType* pList);
    BOOL GetSmsListFromNV(SSmsListType* pList);
    BOOL ReleaseSmsList(SSmsListType* pList);

private:
    struct Box {
        LPCTSTR text;
        LPCTSTR caption;
        UINT icon;
    };
    void ShowBox(const Box& box) const;
    // One store call as the methods name it: the box of its failure, and the
    // full box for 10508 where there is one.
    struct StoreCall {
        const char* name;
        LPCTSTR failText;
        LPCTSTR fullText;
    };
    BOOL Save(const StoreCall& call, BYTE store, const SSmsMsgType* pMsg, uint32_t* pdwIndex);
    BOOL Read(const StoreCall& call, uint32_t dwIndex, SSmsMsgType* pMsg);
    BOOL Delete(const StoreCall& call, uint32_t dwIndex);

    HWND m_hOwner = nullptr;
};

extern CSmsApi g_SmsApi;

// The indexes of the messages of one store (0 the SIM, 1 the modem's memory).
// The list belongs to the device library until SMSReleaseMsgList gives it back.
BOOL GetSmsList(BYTE byMemory, SSmsListType* pList);
// The status of one message (2 = unread).
BOOL GetSmsTag(DWORD dwIndex, BYTE* pbyTag);
