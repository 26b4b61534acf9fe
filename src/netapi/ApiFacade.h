// Device calls that fail now and then while the modem is busy, wrapped in fixed retry loops.
#pragma once

#include <win/win.h>

#include "HostAPI.h"

class CApiFacade {
public:
    static CApiFacade* Instance();

    CApiFacade() = default;
    CApiFacade(const CApiFacade&) = delete;
    CApiFacade& operator=(const CApiFacade&) = delete;
    virtual ~CApiFacade();

    // TRUE at the first successful attempt; FALSE when the attempts are used up or the device
    // answered with an error that another attempt cannot cure. The error word then holds the
    // code of the last attempt.
    BOOL PBReadItem(uint32_t index, SPbItemType* item, uint32_t* err);
    BOOL PBDeleteItem(uint32_t index, uint32_t* err);
    BOOL PBInsertItem(unsigned char store, uint32_t* index, const SPbItemType* item, uint32_t* err);
    BOOL SMSReadMsgEx(uint32_t index, SSmsMsgType* msg, uint32_t* err);

    // Errors that may pass by themselves: the device is busy or its store not ready yet. Any
    // other failure (a full store, an invalid number, a timed-out write that may have
    // happened) is final: repeating an insert could store the entry twice.
    static bool IsTransientError(uint32_t err);

    // The pause between attempts (Sleep unless replaced, e.g. by tests).
    typedef void (*SleepFn)(DWORD ms);
    static void SetSleepFunction(SleepFn fn);

    static constexpr int kPhonebookAttempts = 3;
    static constexpr int kMessageAttempts = 5;
    static constexpr DWORD kPauseMs = 500;
};
