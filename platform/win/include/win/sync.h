// Critical sections, events, semaphores (named ones across processes), waits.
#pragma once

#include <mutex>

#include "types.h"

// ---- critical sections (recursive) ----
struct CRITICAL_SECTION {
    std::recursive_mutex m;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION cs);   // ready from construction; kept for form
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spin);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// Class form of the same lock.
class CCriticalSection {
public:
    BOOL Lock() { m_sect.m.lock(); return TRUE; }
    BOOL Lock(DWORD) { return Lock(); }
    BOOL Unlock() { m_sect.m.unlock(); return TRUE; }
    operator CRITICAL_SECTION*() { return &m_sect; }
    CRITICAL_SECTION m_sect;
};

// ---- waitable objects ----
// Handles are the layer's own numbers, never reused; CloseHandle frees them
// (a wait in progress on another thread keeps the object alive until it ends).
// Waitable: events, semaphores, mutexes, threads (signalled when they end).
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_ABANDONED 0x00000080
#define WAIT_ABANDONED_0 0x00000080
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
#define MAXIMUM_WAIT_OBJECTS 64

// Events: manual reset stays signalled until ResetEvent; auto reset releases one
// waiter. A name is shared within the process only (ERROR_ALREADY_EXISTS).
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES sa, BOOL bManualReset, BOOL bInitialState, LPCTSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
BOOL PulseEvent(HANDLE hEvent);

// Semaphores. An unnamed one lives in the process. A named one is shared by
// all processes of the user: the first creator sets its count, later
// CreateSemaphore/OpenSemaphore calls get it with GetLastError()
// ERROR_ALREADY_EXISTS; it disappears when the last handle of every process is
// closed or its process ended (also by a crash), so a stale one never blocks a
// new start.
HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES sa, LONG lInitialCount, LONG lMaximumCount, LPCTSTR lpName);
HANDLE OpenSemaphore(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCTSTR lpName);   // NULL when none exists
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);
#define SEMAPHORE_ALL_ACCESS 0x1F0003
#define SYNCHRONIZE 0x00100000L
#define EVENT_ALL_ACCESS 0x1F0003

// Mutexes (recursive for the owning thread; in the process only).
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES sa, BOOL bInitialOwner, LPCTSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);

BOOL CloseHandle(HANDLE h);
BOOL DuplicateHandleSimple(HANDLE h, LPHANDLE out);   // a second handle to the same object

DWORD WaitForSingleObject(HANDLE h, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
