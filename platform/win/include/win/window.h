// The window registry: window objects owned by a thread, their procedure,
// relations, title, styles and properties; and top-level windows of other
// processes of the same user (found by title or by property, sent WM_COPYDATA,
// asked to come to the front).
//
// The window layer (Qt) creates the platform object of each of its windows
// with CreateWindowObject and attaches its own object with SetWindowObject.
// CreateWindowObject sends nothing; the caller sends WM_CREATE etc. as it needs.
// DestroyWindow (owner thread only) sends WM_DESTROY to the window, destroys its
// children and the windows it owns, then sends WM_NCDESTROY; after that the
// handle is invalid forever (handles are never reused). When the owning thread
// ends, its windows become invalid without any message (destroy them first).
// A window is top-level when it has no parent.
// Class names and the window's words are never seen by other processes; a
// remote FindWindow matches the title only. A remote PostMessage is answered
// once the target is found; the message itself is queued right after.
//
// Windows of other processes: FindWindow/FindWindowByProp return handles for
// which IsRemoteWindow is TRUE. SendMessage/SendMessageTimeout/PostMessage to
// them carry plain numbers (wParam, lParam as values) and, for WM_COPYDATA,
// the COPYDATASTRUCT with its data copied across (lParam is rebuilt on the
// far side). A peer that does not answer within the remote limit (500 ms by
// default) makes the call fail; SendMessage then returns 0. Only processes of
// the same user can connect (sockets in a 0700 directory, peer uid checked).
#pragma once

#include "message.h"
#include "types.h"

// ---- styles (numbers only; the window layer gives them meaning) ----
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L

// ---- window words ----
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)

// ---- GetWindow relations ----
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

typedef BOOL (CALLBACK* WNDENUMPROC)(HWND, LPARAM);

struct WINDOWOBJECTDESC {
    LPCTSTR className;   // free text, may be NULL
    LPCTSTR title;       // may be NULL
    DWORD style;
    DWORD exStyle;
    HWND parent;         // NULL for a top-level window
    HWND owner;          // top-level windows only; NULL for none
    UINT_PTR id;         // control id of a child window
    WNDPROC proc;        // NULL means DefWindowProc
    void* object;        // the window layer's own object (GetWindowObject)
};

// Creates the window object on the calling thread, which owns it.
// NULL when parent or owner is given but not a valid local window.
HWND CreateWindowObject(const WINDOWOBJECTDESC* desc);
BOOL DestroyWindow(HWND hWnd);
// FALSE for NULL, (HWND)-1, destroyed windows and unknown values; TRUE for live
// local windows, the desktop handle, and remote handles whose window still
// exists (asked of its process, bounded by the remote limit).
BOOL IsWindow(HWND hWnd);
BOOL IsRemoteWindow(HWND hWnd);
BOOL IsTopLevelWindow(HWND hWnd);
// Thread and process owning the window; remote windows give thread 0.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

void* GetWindowObject(HWND hWnd);
void SetWindowObject(HWND hWnd, void* object);
WNDPROC GetWindowProc(HWND hWnd);
WNDPROC SetWindowProc(HWND hWnd, WNDPROC proc);   // returns the old one
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex);
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR value);   // returns the old value
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG value);
LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// WM_CLOSE destroys the window; WM_GETTEXT/WM_SETTEXT/WM_GETTEXTLENGTH work on the
// title; everything else returns 0.
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Title. These change the registry only (no WM_SETTEXT is sent); the window
// layer keeps its widget in step from its WM_SETTEXT handling or directly.
BOOL SetWindowText(HWND hWnd, LPCTSTR text);
int GetWindowText(HWND hWnd, LPTSTR buf, int nMaxCount);   // remote windows too
int GetWindowTextLength(HWND hWnd);
UINT_PTR GetDlgCtrlID(HWND hWnd);

// Relations
HWND GetParent(HWND hWnd);          // parent, or owner of a top-level window
HWND SetParent(HWND hWnd, HWND hWndNewParent);
HWND GetOwnerWindow(HWND hWnd);
HWND GetAncestorTopLevel(HWND hWnd);
BOOL IsChild(HWND hWndParent, HWND hWnd);   // any depth
HWND GetDesktopWindow();            // its children are this process's top-level windows
// GW_CHILD gives the first child (of the desktop: the first top-level window);
// siblings in creation order.
HWND GetWindow(HWND hWnd, UINT uCmd);
HWND GetDlgItem(HWND hDlg, int nIDDlgItem);   // direct child with that id
BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC fn, LPARAM lParam);   // all depths
BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam);                          // local top-level
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC fn, LPARAM lParam);  // its top-level

// Properties (names compared case-insensitively)
BOOL SetProp(HWND hWnd, LPCTSTR name, HANDLE data);
HANDLE GetProp(HWND hWnd, LPCTSTR name);
HANDLE RemoveProp(HWND hWnd, LPCTSTR name);

// ---- finding windows, also in other processes of the same user ----
// First top-level window whose title equals lpWindowName (NULL = any) and whose
// class name equals lpClassName (NULL = any); this process's windows first.
HWND FindWindow(LPCTSTR lpClassName, LPCTSTR lpWindowName);
// First top-level window that carries the property; this process's windows first.
HWND FindWindowByProp(LPCTSTR propName);
// FindWindow/FindWindowByProp over other processes only.
HWND FindRemoteWindow(LPCTSTR lpWindowName);
HWND FindRemoteWindowByProp(LPCTSTR propName);
// Posts WM_NKDM_RESTORE_FRONT to the window (in whatever process owns it).
BOOL RequestRestoreWindow(HWND hWnd);
// Time limit for one request to another process, in milliseconds (default 500).
void SetRemoteTimeout(DWORD ms);
DWORD GetRemoteTimeout();
