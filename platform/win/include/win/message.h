// Thread message queues, sending and posting, timers, and the wake hook through
// which another event loop (the user-interface thread's Qt loop) drains a queue.
//
// Queues: every thread has one from its first call into the layer; a thread
// started through the layer (CreateThread, CWinThread) has it before the start
// call returns, so no early post is lost.
// Order of retrieval: messages sent from other threads first, then posted
// messages in FIFO order, then WM_QUIT from PostQuitMessage, then WM_TIMER
// (only when nothing else waits). Missed timer ticks merge into one WM_TIMER.
// Cross-thread SendMessage blocks until the owner has handled the message and,
// while blocked, handles messages sent to the sender's own thread, so two
// threads sending to each other do not deadlock.
// A post fails (FALSE, GetLastError set) when the window is gone or the thread
// has ended; heap blocks posted then stay with the sender.
#pragma once

#include "types.h"

typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// ---- standard message numbers ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_POWERBROADCAST 0x0218
#define WM_DEVICECHANGE 0x0219
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400
#define WM_APP 0x8000

// ---- the platform's own messages (below WM_USER) ----
// Restore a window and bring it (and its last active pop-up) to the front;
// wParam and lParam 0. Posted by RequestRestoreWindow, also across processes.
#define WM_NKDM_RESTORE_FRONT 0x03F0
// 0x03F1 to 0x03FF are kept for the window layer's own use.
#define WM_NKDM_FIRST 0x03F0
#define WM_NKDM_LAST 0x03FF

// ---- PeekMessage flags ----
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- SendMessageTimeout flags ----
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// ---- MsgWaitForMultipleObjects wake masks (all input counts alike) ----
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)
#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

// ---- posting and sending ----
// PostMessage(NULL, ...) posts a thread message to the current thread.
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD idThread, UINT msg, WPARAM wParam, LPARAM lParam);
// Same thread: calls the window procedure directly. Other thread: waits for the
// owner (serving messages sent to this thread meanwhile); 0 when the window is
// gone or its thread ended while waiting. Windows of other processes: see
// window.h (WM_COPYDATA and plain numbers only, bounded by a short limit).
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns nonzero on success, 0 on failure or time-out (GetLastError ERROR_TIMEOUT).
// A timed-out message may still be handled later; its result is dropped.
// WM_COPYDATA data is copied, so the caller's buffer may go after a time-out.
LRESULT SendMessageTimeout(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                           UINT fuFlags, UINT uTimeout, PDWORD_PTR lpdwResult);
// Queues the message like a send but does not wait for it (result dropped).
BOOL SendNotifyMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Inside the handling of a message sent from another thread: releases the
// sender with this result now. FALSE when not handling a cross-thread send.
BOOL ReplyMessage(LRESULT result);
BOOL InSendMessage();

// ---- retrieving ----
// hWnd filter: NULL = all; a window = that window and its children;
// (HWND)-1 = thread messages only. wMsgFilterMin/Max 0/0 = all numbers.
// GetMessage returns 0 for WM_QUIT, -1 for a bad filter window, else nonzero.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// PM_REMOVE or PM_NOREMOVE. Messages sent from other threads are handled first
// in both cases. WM_QUIT is reported like any other message.
BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
BOOL TranslateMessage(const MSG* lpMsg);       // no-op, returns FALSE
// Calls the target window's procedure (the TIMERPROC for a WM_TIMER that has
// one in lParam). Returns its result; 0 for thread messages and for windows
// that are gone or belong to another thread.
LRESULT DispatchMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
// Waits until the queue holds something new to retrieve.
BOOL WaitMessage();
// HIWORD: what is waiting (QS_*), LOWORD: what arrived since the last call.
DWORD GetQueueStatus(UINT flags);
// WAIT_OBJECT_0 + i for a handle, WAIT_OBJECT_0 + nCount when queue input is
// waiting, WAIT_TIMEOUT, WAIT_FAILED. Input already waiting counts at once
// (unlike the original, which counts only input that arrived since the last look).
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                DWORD dwMilliseconds, DWORD dwWakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds,
                                  DWORD dwWakeMask, DWORD dwFlags);
DWORD GetMessageTime();
// The thread has a live queue (started and not yet ended).
BOOL IsThreadAlive(DWORD idThread);

// ---- timers ----
// Window timer (hWnd set): id is the caller's; setting an existing id restarts
// it; returns the id (nonzero) or 0 when the window is not valid. Thread timer
// (hWnd NULL): the layer picks the id and returns it; passing an id returned
// before restarts that timer. A timer belongs to the window's (or caller's)
// thread. A due timer yields one WM_TIMER (wParam id, lParam the TIMERPROC or
// 0); ticks missed while the thread is busy merge into one.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
#define USER_TIMER_MINIMUM 0x0000000A

// ---- driving a queue from another event loop ----
typedef void (*THREADWAKEHOOK)(void* ctx);
// Installs (or with fn NULL removes) the wake hook of a thread's queue
// (idThread 0 = the current thread). The hook is called on the poster's thread
// (a timer thread for timers) every time a message is posted or sent to that
// queue or one of its timers becomes due, also while the owner is busy; it
// should only schedule a drain (cheaply, e.g. one pending flag plus a queued
// call into the owner's loop). It must not call back into the queue's locks:
// no SetThreadWakeHook from inside the hook. After SetThreadWakeHook returns
// no call of the old hook is running. FALSE when the thread is unknown.
BOOL SetThreadWakeHook(DWORD idThread, THREADWAKEHOOK fn, void* ctx);
// Called by DrainThreadQueue for every retrieved message before dispatch;
// return TRUE when the filter consumed the message (it is then not dispatched).
typedef BOOL (*MSGFILTERPROC)(MSG* msg, void* ctx);
// Handles what waits on the current thread's queue without blocking: first
// every message sent from other threads, then posted messages and due timers
// in the usual order, at most maxMessages of them (0 = as many as waited when
// the call began; later arrivals call the wake hook again, so a message that
// re-posts itself cannot keep the drain going). WM_QUIT stops the drain: it is
// removed, *quit is set TRUE and *exitCode its wParam (either may be NULL).
// Returns the number of messages handled.
UINT DrainThreadQueue(UINT maxMessages, MSGFILTERPROC filter, void* filterCtx,
                      BOOL* quit, int* exitCode);
// Handles only the messages that other threads sent to this thread (for modal
// loops that must not run posted messages). Returns the number handled.
UINT DispatchSentMessages();
// TRUE when something (sent, posted, quit or a due timer) waits on this thread.
BOOL HasPendingMessages();
// QS_POSTMESSAGE / QS_SENDMESSAGE / QS_TIMER bits of what waits on another
// thread's queue now (0 for unknown threads); for diagnostics and tests.
DWORD GetThreadQueueStatus(DWORD idThread);
// Milliseconds until the next timer of this thread is due (0 = due now),
// INFINITE when it has none.
DWORD GetNextTimerDelay();
