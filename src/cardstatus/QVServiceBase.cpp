/*
 * Gives a service its own message thread and turns everything meant for it into packets on that
 * thread's queue. Device callbacks and the service's own requests both go through PostQVMsg, and
 * the handler manager offers the packets to the service and to its timer handler. The thread is
 * started before the observers are registered and stopped after they are removed. A packet belongs
 * to the sender until its post succeeds.
 */
#include "cardstatus/QVServiceBase.h"

#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

namespace {

// The group value in the entry shows which of the five registrations failed.
void LogRegistration(const wchar_t* text, DWORD group)
{
    CString message(text);
    WriteLog(0, 4, &message, __FILE__, __LINE__, static_cast<long>(group));
}

}  // namespace

QVServiceBase::QVServiceBase() : m_msgThread(&m_handlerMgr)
{
    // Both handlers are in place before LazyInit starts the thread. The cast picks the adapter
    // base of this object, and the destructor must pass the same pointer to remove it.
    m_handlerMgr.AddHandler(static_cast<CQVMsgAdapter*>(this));
    m_handlerMgr.AddHandler(&m_timerHandler);
}

QVServiceBase::~QVServiceBase()
{
    // Does not stop the thread; the derived class must have done that before its own part was
    // destroyed.
    m_handlerMgr.RemoveHandler(static_cast<CQVMsgAdapter*>(this));
    m_handlerMgr.RemoveHandler(&m_timerHandler);
}

int QVServiceBase::LazyInit()
{
    if (!m_msgThread.Start()) {
        CString text(L"QVServiceBase::LazyInit : the service thread did not start!");
        WriteLog(0, 4, &text, __FILE__, __LINE__);
    }
    // Comes after the thread start, because an event reported during registration needs a thread
    // id to be posted to.
    RegisterObservers(this);
    return 0;
}

void QVServiceBase::LazyUninit()
{
    // Observers go first: an event the device reports while the thread ends
    // would be posted behind its last clean-up and its packet lost.
    UnRegisterObservers(this);
    m_msgThread.Stop();
}

void QVServiceBase::RegisterObservers(IRZNotify* pObserver)
{
    // A service that silently hears nothing would be hard to find: log it.
    struct Row { PFN_DEVRegisterObserver* ppfn; DWORD group; };
    // Holds the addresses of the function pointers, each paired with its group for the log. All
    // five share one signature.
    const Row rows[] = {
        {&ApiDEVRegisterObserver, RZ_GROUP_DEV}, {&ApiSRVRegisterObserver, RZ_GROUP_SRV},
        {&ApiPBRegisterObserver, RZ_GROUP_PB},   {&ApiSMSRegisterObserver, RZ_GROUP_SMS},
        {&ApiDSRegisterObserver, RZ_GROUP_DS},
    };
    for (const Row& row : rows) {
        PFN_DEVRegisterObserver pfn = *row.ppfn;
        // A missing function and any result other than 1 are both logged, and the loop goes on, so
        // one failing group does not cost the others their events.
        if (pfn == nullptr || pfn(pObserver, RZ_OBSERVER_INTERFACE) != 1)
            LogRegistration(L"QVServiceBase::RegisterObservers : registration failed!", row.group);
    }
}

void QVServiceBase::UnRegisterObservers(IRZNotify* pObserver)
{
    // DEVUnRegisterObserver is optional: skipped when the library lacks it.
    PFN_DEVUnRegisterObserver calls[] = {
        ApiDEVUnRegisterObserver, ApiSRVUnRegisterObserver, ApiPBUnRegisterObserver,
        ApiSMSUnRegisterObserver, ApiDSUnRegisterObserver,
    };
    for (PFN_DEVUnRegisterObserver pfn : calls) {
        // The test covers all five, so a group that could not register for lack of a library
        // function is no problem here either.
        if (pfn != nullptr)
            pfn(pObserver, RZ_OBSERVER_INTERFACE);
    }
}

void QVServiceBase::OnRZNotify(uint32_t /*dwIgnored*/, uint32_t dwEventId, const unsigned char* pData,
                               uint32_t dwLength)
{
    CString text(L"QVServiceBase::OnRZNotify...");
    WriteLog(0, 0, &text, __FILE__, __LINE__, static_cast<long>(dwEventId), static_cast<long>(dwLength));
    // A null payload is given length 0 whatever the device reported: null with length 8 becomes 0,
    // and a handler's length check then rejects it before reading.
    PostQVMsg(dwEventId, pData, pData != nullptr ? dwLength : 0);
}

BOOL QVServiceBase::PostQVMsg(DWORD id, const BYTE* pData, DWORD dwLen)
{
    QVMsg* packet = QVMsg::Create(id, pData, dwLen);
    if (packet == nullptr)
        return FALSE;
    // After a successful post the packet is the receiver's and must not be touched here; after a
    // failed one nobody else will free it.
    if (!QVMsg::PostToThread(packet, m_msgThread.GetThreadId())) {
        QVMsg::Free(packet);
        return FALSE;
    }
    return TRUE;
}

BOOL QVServiceBase::PostQVMsgToWnd(HWND hWnd, DWORD id, const BYTE* pData, DWORD dwLen)
{
    QVMsg* packet = QVMsg::Create(id, pData, dwLen);
    if (packet == nullptr)
        return FALSE;
    // Same ownership rule as for the thread, with the window as the receiver.
    if (!QVMsg::PostToWnd(packet, hWnd)) {
        QVMsg::Free(packet);
        return FALSE;
    }
    return TRUE;
}

void QVServiceBase::SetTimer(DWORD id, DWORD seconds)
{
    // The period is in seconds. The id must differ from the service's event and message ids when
    // they share one event map.
    m_timerHandler.AddTimer(id, seconds);
}

void QVServiceBase::KillTimer(DWORD id)
{
    m_timerHandler.RemoveTimer(id);
}
