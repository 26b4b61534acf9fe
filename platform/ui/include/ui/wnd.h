// Windows: the window-level routines, message maps and CWnd.
#pragma once

#include <win/win.h>

#include "gdi.h"
#include "geometry.h"
#include "uidefs.h"

// The header gets by with forward declarations because it mostly passes these types as pointers,
// and ui.h includes controls.h and menu.h after this one. A source file that writes a message map
// needs the full types, since handler thunks call CDC::FromHandle and CMenu::FromHandle.
class CWnd;
class CMenu;
class CDC;
class CScrollBar;

// ---- message maps ----
class CCmdTarget;
// Common shape of the table functions. A thunk receives the base pointer, casts it to the class
// that owns the map, unpacks wParam and lParam, and calls the handler. The return value says
// whether the message was taken; the message's own result goes through pResult, which the thunks
// write without a null check.
typedef BOOL (*AFX_MSGTHUNK)(CCmdTarget* self, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
// One row of a handler table. The ON_ macros fill it by position, so changing the field order
// means changing each macro. ON_COMMAND_RANGE(10, 20, OnPick), for example, becomes nMessage
// WM_COMMAND, nCode 0, nID 10, nLastID 20, no registered message, and a thunk that calls OnPick.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;          // window message, or AFX_REFLECT + message for reflected ones
    UINT nCode;             // notification code (WM_COMMAND, WM_NOTIFY)
    UINT nID;               // first control or command id
    UINT nLastID;           // last id of a range
    // Holds the variable's address rather than its value because RegisterWindowMessage hands out
    // the number at run time, while the table is a static built once. The variable must therefore
    // live as long as the table.
    const UINT* pRegMsg;    // registered message number, or NULL
    AFX_MSGTHUNK pfn;       // NULL ends the table
};
// One link of the map chain: a class's own table plus the way to its base's map. The base is
// reached through a function rather than a stored pointer, so each map is built when first asked
// for and no order of static initialization across source files matters.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};
// Reflected messages are looked up as this offset plus the message.
#define AFX_REFLECT 0xB000
// Marks an entry whose real message number is behind pRegMsg. This value also has the
// AFX_THREADMSG bit set, so code that sorts entries must compare with AFX_REGISTERED before it
// tests that bit.
#define AFX_REGISTERED 0xFFFFFFFFu

// Base of the objects that can own a message map. A static and a virtual getter work as a pair:
// the virtual one finds the map of the object's actual class, and the static one lets a derived
// class name its direct base's map when the chain is linked.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Looks the message up along the map chain; TRUE when a handler took it.
    BOOL DispatchMsgMap(UINT msg, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* pResult, UINT lookupMsg);
    virtual BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
};

#define afx_msg

// Thread messages in a message map: ON_THREAD_MESSAGE(msg, OnFn) with void OnFn(WPARAM, LPARAM).
// A CWinThread that is also a CCmdTarget routes them from its PreTranslateMessage:
//   BOOL PreTranslateMessage(MSG* m) override { return AfxDispatchThreadMessage(this, m) || CWinThread::PreTranslateMessage(m); }
#define AFX_THREADMSG 0x80000000u
// In the pattern shown above, a TRUE result short-circuits the || and the base PreTranslateMessage
// is not called; FALSE lets the base see the message as usual.
BOOL AfxDispatchThreadMessage(CCmdTarget* target, MSG* msg);

// Leaves the class in a private section, so members declared after it are private unless a new
// access label follows. The static getter is protected because a derived class's map takes its
// address.
#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();               \
    const AFX_MSGMAP* GetMessageMap() const override;           \
private:

// Opens the static getter's body and its table, which END_MESSAGE_MAP must close. The ThisClass
// typedef is what UI_THUNK casts to, and TheBaseClass is used by the closing macro. Because the
// thunks are lambdas inside a member function, they can call private and protected handlers of
// theClass. The table is initialized once, on the first call.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }        \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                        \
        typedef theClass ThisClass;                                                          \
        typedef baseClass TheBaseClass;                                                      \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the row with a null pfn that stops a lookup, then ties the table to the base class's
// getter. A base named wrongly in BEGIN_MESSAGE_MAP would make the chain skip the classes in
// between.
#define END_MESSAGE_MAP()                                                                    \
            {0, 0, 0, 0, nullptr, nullptr}};                                                 \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
        return &messageMap;                                                                  \
    }

// The handler calls. T is the class of the map, t the object.
#define UI_THUNK(body) [](CCmdTarget* t_, UINT msg_, WPARAM wp_, LPARAM lp_, LRESULT* r_) -> BOOL { \
        (void)msg_; (void)wp_; (void)lp_; (void)r_; ThisClass* t = static_cast<ThisClass*>(t_); (void)t; body }
// The casts to short keep the sign, which matters for points left of or above the origin, as on a
// second monitor or during mouse capture. An lParam of 0x0014FFF6 gives (-10, 20); without the
// cast x would be 65526.
#define UI_PT(lp) CPoint((short)LOWORD(lp), (short)HIWORD(lp))

// The handler takes both raw parameters and its return value becomes the message result. The thunk
// reports the message as taken whatever that value is, so a handler that wants default processing
// has to call it itself.
#define ON_MESSAGE(msg, fn) {(UINT)(msg), 0, 0, 0, nullptr, UI_THUNK(*r_ = t->fn(wp_, lp_); return TRUE;)},
// Takes the address of var, so it must be a named variable holding the registered number, not a
// constant or a call to RegisterWindowMessage.
#define ON_REGISTERED_MESSAGE(var, fn) {AFX_REGISTERED, 0, 0, 0, &var, UI_THUNK(*r_ = t->fn(wp_, lp_); return TRUE;)},
// The extra high bit keeps thread messages apart from window messages with the same number: 0x8001
// is stored as 0x80008001. The handler returns nothing, so the result is set to 0.
#define ON_THREAD_MESSAGE(msg, fn) {AFX_THREADMSG | (UINT)(msg), 0, 0, 0, nullptr, UI_THUNK(t->fn(wp_, lp_); *r_ = 0; return TRUE;)},
// Produces the same key fields as ON_REGISTERED_MESSAGE; the difference is in the thunk, which
// expects a handler without a return value.
#define ON_REGISTERED_THREAD_MESSAGE(var, fn) {AFX_REGISTERED, 0, 0, 0, &var, UI_THUNK(t->fn(wp_, lp_); *r_ = 0; return TRUE;)},
// Menu commands carry notification code 0 and BN_CLICKED is also 0, so ON_COMMAND(id, fn) and
// ON_BN_CLICKED(id, fn) build equivalent entries. Two such lines for one id in the same map
// compete for the same message.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), nullptr, UI_THUNK(t->fn(); *r_ = 0; return TRUE;)},
// The handler's own BOOL is returned, so it can decline a command with FALSE and leave it
// unhandled by this entry. It gets the id from the low word of wParam, which lets one function
// serve several entries.
#define ON_COMMAND_EX(id, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(id), nullptr, UI_THUNK(*r_ = 0; return t->fn(LOWORD(wp_));)},
// Both ends belong to the range, and the handler receives the actual id so it can tell the
// controls or commands apart. The ids in between must be reserved for this use.
#define ON_COMMAND_RANGE(id, idLast, fn) {WM_COMMAND, 0, (UINT)(id), (UINT)(idLast), nullptr, UI_THUNK(t->fn(LOWORD(wp_)); *r_ = 0; return TRUE;)},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), nullptr, UI_THUNK(t->fn(); *r_ = 0; return TRUE;)},
#define ON_CONTROL_RANGE(code, id, idLast, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(idLast), nullptr, UI_THUNK(t->fn(LOWORD(wp_)); *r_ = 0; return TRUE;)},
#define ON_UPDATE_COMMAND_UI(id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// The result is cleared before the call, not after it as in ON_COMMAND, because the handler may
// write its own result through the second argument. Clearing it afterwards would wipe out an
// answer such as TRUE that refuses a change. A handler that writes nothing yields 0.
#define ON_NOTIFY(code, id, fn) {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), nullptr, UI_THUNK(*r_ = 0; t->fn(reinterpret_cast<NMHDR*>(lp_), r_); return TRUE;)},
// Passes idFrom from the notification header as the first argument, so a handler shared by several
// controls knows which one sent it.
#define ON_NOTIFY_RANGE(code, id, idLast, fn) {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(idLast), nullptr, UI_THUNK(*r_ = 0; t->fn((UINT)reinterpret_cast<NMHDR*>(lp_)->idFrom, reinterpret_cast<NMHDR*>(lp_), r_); return TRUE;)},
#define ON_NOTIFY_EX(code, id, fn) {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), nullptr, UI_THUNK(*r_ = 0; return t->fn((UINT)reinterpret_cast<NMHDR*>(lp_)->idFrom, reinterpret_cast<NMHDR*>(lp_), r_);)},
// Lets a control handle a notification it sent to its parent. The offset keeps this apart from
// notifications sent by the control's own children: WM_NOTIFY is 0x4E, so the key is 0xB04E. The
// id range runs from 0 to 0xFFFFFFFF because the control need not know the id its parent gave it.
#define ON_NOTIFY_REFLECT(code, fn) {AFX_REFLECT + WM_NOTIFY, (UINT)(code), 0, 0xFFFFFFFF, nullptr, UI_THUNK(*r_ = 0; t->fn(reinterpret_cast<NMHDR*>(lp_), r_); return TRUE;)},
// Returning FALSE reports the reflected notification as not taken, while the plain form claims it
// in each case. Use this one when the parent may need to see the notification too.
#define ON_NOTIFY_REFLECT_EX(code, fn) {AFX_REFLECT + WM_NOTIFY, (UINT)(code), 0, 0xFFFFFFFF, nullptr, UI_THUNK(*r_ = 0; return t->fn(reinterpret_cast<NMHDR*>(lp_), r_);)},
#define ON_CONTROL_REFLECT(code, fn) {AFX_REFLECT + WM_COMMAND, (UINT)(code), 0, 0xFFFFFFFF, nullptr, UI_THUNK(t->fn(); *r_ = 0; return TRUE;)},
#define ON_CONTROL_REFLECT_EX(code, fn) {AFX_REFLECT + WM_COMMAND, (UINT)(code), 0, 0xFFFFFFFF, nullptr, UI_THUNK(*r_ = 0; return t->fn();)},
#define ON_EN_CHANGE_REFLECT(fn) ON_CONTROL_REFLECT(EN_CHANGE, fn)
// The color messages are looked up under the single key WM_CTLCOLOR, but the thunk needs the
// original number to work out the control kind: WM_CTLCOLOREDIT (0x133) minus WM_CTLCOLORMSGBOX
// (0x132) gives 1, CTLCOLOR_EDIT. That is why DispatchMsgMap takes msg and lookupMsg separately. A
// null brush means not handled.
#define ON_WM_CTLCOLOR_REFLECT() {AFX_REFLECT + WM_CTLCOLOR, 0, 0, 0, nullptr, UI_THUNK( \
        HBRUSH b = t->CtlColor(CDC::FromHandle((HDC)wp_), (UINT)(msg_ - WM_CTLCOLORMSGBOX)); *r_ = (LRESULT)b; return b != nullptr;)},

// The handler's int becomes the result of WM_CREATE, where 0 lets creation go on and -1 makes the
// system destroy the window and the create call fail.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp_)); return TRUE;)},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, nullptr, UI_THUNK(t->OnDestroy(); *r_ = 0; return TRUE;)},
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, 0, nullptr, UI_THUNK(t->OnNcDestroy(); *r_ = 0; return TRUE;)},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, nullptr, UI_THUNK(t->OnPaint(); *r_ = 0; return TRUE;)},
// A nonzero return tells the system that the background is done. Returning FALSE leaves it marked
// for erasing, which the next BeginPaint reports in fErase.
#define ON_WM_ERASEBKGND() {WM_ERASEBKGND, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnEraseBkgnd(CDC::FromHandle((HDC)wp_)); return TRUE;)},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, nullptr, UI_THUNK(t->OnTimer((UINT_PTR)wp_); *r_ = 0; return TRUE;)},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, nullptr, UI_THUNK(t->OnClose(); *r_ = 0; return TRUE;)},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, nullptr, UI_THUNK(t->OnSize((UINT)wp_, (short)LOWORD(lp_), (short)HIWORD(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_MOVE() {WM_MOVE, 0, 0, 0, nullptr, UI_THUNK(t->OnMove((short)LOWORD(lp_), (short)HIWORD(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_SHOWWINDOW() {WM_SHOWWINDOW, 0, 0, 0, nullptr, UI_THUNK(t->OnShowWindow((BOOL)wp_, (UINT)lp_); *r_ = 0; return TRUE;)},
// The low word of wParam is the activation state and the high word tells whether the window is
// minimized, so the two must be split before use. The lParam handle can be null, for instance when
// the other window belongs to another thread.
#define ON_WM_ACTIVATE() {WM_ACTIVATE, 0, 0, 0, nullptr, UI_THUNK(t->OnActivate(LOWORD(wp_), CWnd::FromHandle((HWND)lp_), (BOOL)HIWORD(wp_)); *r_ = 0; return TRUE;)},
#define ON_WM_ACTIVATEAPP() {WM_ACTIVATEAPP, 0, 0, 0, nullptr, UI_THUNK(t->OnActivateApp((BOOL)wp_, (DWORD)lp_); *r_ = 0; return TRUE;)},
#define ON_WM_SETFOCUS() {WM_SETFOCUS, 0, 0, 0, nullptr, UI_THUNK(t->OnSetFocus(CWnd::FromHandle((HWND)wp_)); *r_ = 0; return TRUE;)},
#define ON_WM_KILLFOCUS() {WM_KILLFOCUS, 0, 0, 0, nullptr, UI_THUNK(t->OnKillFocus(CWnd::FromHandle((HWND)wp_)); *r_ = 0; return TRUE;)},
#define ON_WM_ENABLE() {WM_ENABLE, 0, 0, 0, nullptr, UI_THUNK(t->OnEnable((BOOL)wp_); *r_ = 0; return TRUE;)},
// Unlike the reflected form, this entry counts as handled even when the brush is null. An
// OnCtlColor that has no brush of its own should return the one from the base class.
#define ON_WM_CTLCOLOR() {WM_CTLCOLOR, 0, 0, 0, nullptr, UI_THUNK( \
        *r_ = (LRESULT)t->OnCtlColor(CDC::FromHandle((HDC)wp_), CWnd::FromHandle((HWND)lp_), (UINT)(msg_ - WM_CTLCOLORMSGBOX)); return TRUE;)},
#define ON_WM_DRAWITEM() {WM_DRAWITEM, 0, 0, 0, nullptr, UI_THUNK(t->OnDrawItem((int)wp_, reinterpret_cast<LPDRAWITEMSTRUCT>(lp_)); *r_ = TRUE; return TRUE;)},
#define ON_WM_MEASUREITEM() {WM_MEASUREITEM, 0, 0, 0, nullptr, UI_THUNK(t->OnMeasureItem((int)wp_, reinterpret_cast<LPMEASUREITEMSTRUCT>(lp_)); *r_ = TRUE; return TRUE;)},
// Shared by client and nonclient mouse messages, whose arguments mean different things. For
// WM_MOUSEMOVE the first argument holds key and button flags and the point is in client
// coordinates; for WM_NCLBUTTONDOWN the first is a hit-test code and the point is in screen
// coordinates.
#define UI_MOUSE(WM, fn) {WM, 0, 0, 0, nullptr, UI_THUNK(t->fn((UINT)wp_, UI_PT(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_MOUSEMOVE() UI_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() UI_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() UI_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() UI_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() UI_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() UI_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() UI_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() UI_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MOUSEHOVER() UI_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_NCLBUTTONDOWN() UI_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCRBUTTONDOWN() UI_MOUSE(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCMBUTTONDOWN() UI_MOUSE(WM_NCMBUTTONDOWN, OnNcMButtonDown)
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, nullptr, UI_THUNK(t->OnMouseLeave(); *r_ = 0; return TRUE;)},
// The high word of wParam is the signed rotation: 0xFF88 becomes -120, one notch toward the user.
// The point is in screen coordinates, so convert it with ScreenToClient before comparing it with
// client positions.
#define ON_WM_MOUSEWHEEL() {WM_MOUSEWHEEL, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnMouseWheel(LOWORD(wp_), (short)HIWORD(wp_), UI_PT(lp_)); return TRUE;)},
// The low word of lParam is the repeat count and the high word holds the scan code and state
// flags. For OnChar the first argument is a character; for the key-down and key-up handlers it is
// a virtual-key code.
#define UI_KEY(WM, fn) {WM, 0, 0, 0, nullptr, UI_THUNK(t->fn((UINT)wp_, LOWORD(lp_), HIWORD(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_KEYDOWN() UI_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() UI_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() UI_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() UI_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() UI_KEY(WM_SYSKEYUP, OnSysKeyUp)
// The command is passed on unmasked. The system uses its low four bits internally, so a handler
// should compare (id & 0xFFF0) with values such as SC_CLOSE.
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, 0, nullptr, UI_THUNK(t->OnSysCommand((UINT)wp_, lp_); *r_ = 0; return TRUE;)},
#define ON_WM_SETCURSOR() {WM_SETCURSOR, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnSetCursor(CWnd::FromHandle((HWND)wp_), LOWORD(lp_), HIWORD(lp_)); return TRUE;)},
// The point is in screen coordinates. When the menu is asked for from the keyboard, lParam is -1
// and the point becomes (-1, -1), so a handler has to pick a position itself in that case.
#define ON_WM_CONTEXTMENU() {WM_CONTEXTMENU, 0, 0, 0, nullptr, UI_THUNK(t->OnContextMenu(CWnd::FromHandle((HWND)wp_), UI_PT(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_GETMINMAXINFO() {WM_GETMINMAXINFO, 0, 0, 0, nullptr, UI_THUNK(t->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_CAPTURECHANGED() {WM_CAPTURECHANGED, 0, 0, 0, nullptr, UI_THUNK(t->OnCaptureChanged(CWnd::FromHandle((HWND)lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_GETDLGCODE() {WM_GETDLGCODE, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnGetDlgCode(); return TRUE;)},
// The return value is the answer to the system: TRUE agrees to the session ending and FALSE
// objects. Final cleanup belongs in OnEndSession, since the session may still go on after this
// question.
#define ON_WM_QUERYENDSESSION() {WM_QUERYENDSESSION, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnQueryEndSession(); return TRUE;)},
#define ON_WM_ENDSESSION() {WM_ENDSESSION, 0, 0, 0, nullptr, UI_THUNK(t->OnEndSession((BOOL)wp_); *r_ = 0; return TRUE;)},
#define ON_WM_COPYDATA() {WM_COPYDATA, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnCopyData(CWnd::FromHandle((HWND)wp_), reinterpret_cast<COPYDATASTRUCT*>(lp_)); return TRUE;)},
// The lParam is null for the window's own scroll bar and names the control otherwise. The
// reinterpret_cast changes no address, so it relies on CWnd being at the start of CScrollBar. The
// position is 16 bits wide and signed, but the handler's parameter is UINT: -5 arrives as
// 4294967291 and needs a cast to int.
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, nullptr, UI_THUNK(t->OnHScroll(LOWORD(wp_), (short)HIWORD(wp_), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)lp_))); *r_ = 0; return TRUE;)},
#define ON_WM_VSCROLL() {WM_VSCROLL, 0, 0, 0, nullptr, UI_THUNK(t->OnVScroll(LOWORD(wp_), (short)HIWORD(wp_), reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)lp_))); *r_ = 0; return TRUE;)},
#define ON_WM_CANCELMODE() {WM_CANCELMODE, 0, 0, 0, nullptr, UI_THUNK(t->OnCancelMode(); *r_ = 0; return TRUE;)},
#define ON_WM_POWERBROADCAST() {WM_POWERBROADCAST, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnPowerBroadcast((UINT)wp_, lp_); return TRUE;)},
#define ON_WM_INITMENUPOPUP() {WM_INITMENUPOPUP, 0, 0, 0, nullptr, UI_THUNK(t->OnInitMenuPopup(CMenu::FromHandle((HMENU)wp_), LOWORD(lp_), (BOOL)HIWORD(lp_)); *r_ = 0; return TRUE;)},
// Receives screen coordinates and returns a hit-test code such as HTCAPTION. The system uses that
// code to decide which mouse messages follow, so a wrong value changes dragging, sizing and
// clicks.
#define ON_WM_NCHITTEST() {WM_NCHITTEST, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnNcHitTest(UI_PT(lp_)); return TRUE;)},
#define ON_WM_WINDOWPOSCHANGED() {WM_WINDOWPOSCHANGED, 0, 0, 0, nullptr, UI_THUNK(t->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lp_)); *r_ = 0; return TRUE;)},
#define ON_WM_DISPLAYCHANGE() {WM_DISPLAYCHANGE, 0, 0, 0, nullptr, UI_THUNK(*r_ = t->OnDisplayChange(wp_, lp_); return TRUE;)},

// ---- window-level routines ----
HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU menuOrId, HINSTANCE inst, LPVOID param);
#define CreateWindow(c, t, s, x, y, w, h, p, m, i, a) CreateWindowEx(0, c, t, s, x, y, w, h, p, m, i, a)
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCTSTR name, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, LPCTSTR name, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPTSTR buf, int n);
UINT RegisterWindowMessage(LPCTSTR name);

BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
BOOL GetWindowRect(HWND hwnd, LPRECT r);    // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT r);
BOOL ClientToScreen(HWND hwnd, LPPOINT p);
BOOL ScreenToClient(HWND hwnd, LPPOINT p);
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n);
BOOL AdjustWindowRect(LPRECT r, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(LPRECT r, DWORD style, BOOL menu, DWORD exStyle);
HWND WindowFromPoint(POINT p);
HWND ChildWindowFromPoint(HWND parent, POINT p);
HWND GetTopWindow(HWND hwnd);
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);

BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* r);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* r, HRGN rgn, UINT flags);
BOOL GetUpdateRect(HWND hwnd, LPRECT r, BOOL erase);
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw);   // the window takes the region
int GetWindowRgn(HWND hwnd, HRGN rgn);
BOOL LockWindowUpdate(HWND hwnd);

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetLastActivePopup(HWND hwnd);
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme);

SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(PBYTE keys);
UINT GetDoubleClickTime();
BOOL GetCursorPos(LPPOINT p);
BOOL SetCursorPos(int x, int y);
HCURSOR LoadCursor(HINSTANCE inst, LPCTSTR name);
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
HICON LoadIcon(HINSTANCE inst, LPCTSTR name);
int GetSystemMetrics(int index);
BOOL SystemParametersInfo(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
DWORD GetDialogBaseUnits();
BOOL MessageBeep(UINT type);

// Dialog items
BOOL SetDlgItemText(HWND dlg, int id, LPCTSTR text);
UINT GetDlgItemText(HWND dlg, int id, LPTSTR buf, int n);
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned);
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND dlg, int id);
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL EndDialog(HWND dlg, INT_PTR result);
BOOL IsDialogMessage(HWND dlg, LPMSG msg);
BOOL MapDialogRect(HWND dlg, LPRECT r);

// ---- CWnd ----
class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;

    CWnd();
    ~CWnd() override;
    // The special z-order places of SetWindowPos (&wndTopMost ...).
    static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
    // Copying is barred because two objects holding the same m_hWnd would both claim one window,
    // and handle-to-object lookup needs a single owner.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Lets a CWnd object be passed where an HWND is expected. It reads a member, so it must not be
    // reached through a null CWnd pointer; with no window attached it yields a null handle.
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const;
    // The object attached to the window (permanent), or a temporary one.
    static CWnd* FromHandle(HWND h);
    static CWnd* FromHandlePermanent(HWND h);
    // The same pair that DECLARE_MESSAGE_MAP declares, written out by hand so that it stays public
    // and no private section begins here.
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
    BOOL Attach(HWND h);
    HWND Detach();
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // ---- creation ----
    virtual BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    // This overload takes a width and height where the RECT version takes edges. The HMENU
    // argument carries the control id for a child window and a menu handle for a top-level one, so
    // a child's id has to be cast.
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR title, DWORD style, int x, int y, int cx, int cy,
                  HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // ---- message handling ----
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessage(m_hWnd, msg, wp, lp); }
    // The leading :: is needed in these wrappers because the member hides the global function of
    // the same name. A posted message is handled after this call has returned, so lParam must not
    // point to a local variable; SendMessage waits for the answer and has no such limit.
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::PostMessage(m_hWnd, msg, wp, lp); }
    LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wp = 0, LPARAM lp = 0) const {
        return ::SendDlgItemMessage(m_hWnd, id, msg, wp, lp);
    }
    void SendMessageToDescendants(UINT msg, WPARAM wp = 0, LPARAM lp = 0, BOOL deep = TRUE, BOOL permanentOnly = FALSE);
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // Whether the message was handled and what it answered are kept apart, because 0 is a valid
    // result for many messages and could not also mean unhandled.
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult);
    virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND child, LRESULT* pResult = nullptr);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Walks PreTranslateMessage from pMsg's window up to (and including) stop.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* pMsg);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();
    virtual void CalcWindowRect(LPRECT r, UINT adjust = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int result);
    int RunModalLoop(DWORD flags = 0);
    LRESULT Default();
    const MSG* GetCurrentMessage();
    static WNDPROC GetAfxWndProc();

    // ---- state ----
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // The flags argument has no default here, so a call with three arguments selects the member
    // version and this one needs all four, starting with the handle.
    static BOOL ModifyStyle(HWND h, DWORD remove, DWORD add, UINT flags);
    int GetDlgCtrlID() const { return (int)::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int id);
    CWnd* GetDlgItem(int id) const;
    // Gives the bare handle without going through a CWnd object. The out pointer is written
    // unconditionally and receives null when no child has the id.
    void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    CWnd* GetTopLevelParent() const;
    CWnd* GetParentOwner() const;
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextWindow(UINT flag = GW_HWNDNEXT) const { return GetWindow(flag); }
    CWnd* GetLastActivePopup() const;
    CWnd* GetDescendantWindow(int id, BOOL permanentOnly = FALSE) const;
    CWnd* GetNextDlgTabItem(CWnd* ctl, BOOL previous = FALSE) const;
    // A null argument gives FALSE rather than being dereferenced. Deeper descendants count as well
    // as direct children.
    BOOL IsChild(const CWnd* w) const { return w && ::IsChild(m_hWnd, w->m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    // As with the other wrappers built on FromHandle, the object may be a temporary one. Keep the
    // HWND rather than the pointer if it is needed later.
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

    // ---- text, font, icon, menu ----
    void SetWindowText(LPCTSTR text);
    int GetWindowText(LPTSTR buf, int n) const;
    void GetWindowText(CString& s) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();
    CMenu* GetSystemMenu(BOOL revert) const;
    void SetDlgItemText(int id, LPCTSTR s) { ::SetDlgItemText(m_hWnd, id, s); }
    int GetDlgItemText(int id, LPTSTR buf, int n) const { return (int)::GetDlgItemText(m_hWnd, id, buf, n); }
    int GetDlgItemText(int id, CString& s) const;
    // With the default isSigned, a negative int survives the trip through UINT: -5 is passed as
    // 4294967291 and shown as -5. With FALSE the large number is displayed instead.
    void SetDlgItemInt(int id, UINT v, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, v, isSigned); }
    // The value 0 can mean either a typed zero or text that is not a number. Pass ok to tell them
    // apart; leaving it null gives up that distinction.
    UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL isSigned = TRUE) const { return ::GetDlgItemInt(m_hWnd, id, ok, isSigned); }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    int GetCheckedRadioButton(int first, int last);

    // ---- geometry ----
    void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    // A null target stands for the screen, so the points come out in screen coordinates. The array
    // is converted in place and must hold n points.
    void MapWindowPoints(CWnd* to, LPPOINT p, UINT n) const { ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, p, n); }
    // A RECT is four LONGs in the order of two POINTs, so both corners are converted in one call
    // with a count of 2.
    void MapWindowPoints(CWnd* to, LPRECT r) const { ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, (LPPOINT)r, 2); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    // Turns edges into a size, since the routine below it wants width and height: the rectangle
    // (10, 20, 110, 70) moves the window to (10, 20) with size 100 by 50. For a child window the
    // position is relative to the parent's client area.
    void MoveWindow(LPCRECT r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    // Takes an object rather than a handle so that the special places, such as &wndTopMost, can be
    // passed in the same way as an ordinary window.
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    CWnd* ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
    static CWnd* WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    int SetWindowRgn(HRGN rgn, BOOL redraw) { return ::SetWindowRgn(m_hWnd, rgn, redraw); }
    int GetWindowRgn(HRGN rgn) const { return ::GetWindowRgn(m_hWnd, rgn); }

    // ---- painting ----
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
    // A null region invalidates the whole client area. The cast on *rgn gives both branches of the
    // conditional a common type, which a CRgn object and nullptr do not have.
    void InvalidateRgn(CRgn* rgn, BOOL erase = TRUE) { ::InvalidateRgn(m_hWnd, rgn ? (HRGN)*rgn : nullptr, erase); }
    void ValidateRect(LPCRECT r) { ::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    // With the default flags the window is repainted before the call returns, so the paint handler
    // runs inside it. Pass flags without RDW_UPDATENOW to let painting wait for the message loop.
    BOOL RedrawWindow(LPCRECT r = nullptr, CRgn* rgn = nullptr, UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, r, rgn ? (HRGN)*rgn : nullptr, flags);
    }
    BOOL GetUpdateRect(LPRECT r, BOOL erase = FALSE) { return ::GetUpdateRect(m_hWnd, r, erase); }
    CDC* GetDC();
    CDC* GetWindowDC();
    // Pairs with GetDC and GetWindowDC. A context from BeginPaint is given back through EndPaint
    // instead, with the same PAINTSTRUCT.
    int ReleaseDC(CDC* dc);
    CDC* BeginPaint(LPPAINTSTRUCT ps);
    void EndPaint(LPPAINTSTRUCT ps);
    // Meant to bracket a batch of changes: FALSE before and TRUE after. Turning drawing back on
    // does not by itself repaint what changed meanwhile, so follow it with Invalidate.
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw, 0); }
    BOOL LockWindowUpdate() { return ::LockWindowUpdate(m_hWnd); }
    // Passes null instead of m_hWnd because one window at a time can be locked. It therefore
    // releases the lock whichever window holds it.
    void UnlockWindowUpdate() { ::LockWindowUpdate(nullptr); }

    // ---- focus, capture, activation ----
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    // The returned object is for the window that had the capture before, not for this one.
    // SetFocus and SetActiveWindow likewise return the previous holder.
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* ctl);

    // ---- timers, properties ----
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC fn = nullptr) { return ::SetTimer(m_hWnd, id, elapse, fn); }
    // Takes the same id that was given to SetTimer. A WM_TIMER already in the queue is not
    // withdrawn, so OnTimer may still run once for that id afterwards.
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    BOOL SetProp(LPCTSTR name, HANDLE data) { return ::SetProp(m_hWnd, name, data); }
    HANDLE GetProp(LPCTSTR name) const { return ::GetProp(m_hWnd, name); }
    // Returns the stored handle so the caller can free what it refers to; the property list does
    // not own the data. Remove properties before the window is gone.
    HANDLE RemoveProp(LPCTSTR name) { return ::RemoveProp(m_hWnd, name); }

    // ---- dialog data exchange ----
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(class CDataExchange* pDX);
    BOOL ExecuteDlgInit(LPCTSTR) { return TRUE; }

    // ---- scrolling ----
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void ShowScrollBar(UINT bar, BOOL show = TRUE);

    // ---- message boxes ----
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

    // ---- handlers (defaults pass the message on) ----
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    // These handlers are not virtual. A derived class that declares its own OnDestroy is reached
    // through ON_WM_DESTROY in its own map, because the thunk casts to that class and calls the
    // name found there. Declaring the function without the map entry leaves it uncalled by
    // dispatch.
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnClose();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg void OnActivateApp(BOOL active, DWORD thread);
    afx_msg void OnSetFocus(CWnd* old);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnEnable(BOOL enable);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT ctlColor);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
    afx_msg void OnMouseMove(UINT flags, CPoint p);
    afx_msg void OnLButtonDown(UINT flags, CPoint p);
    afx_msg void OnLButtonUp(UINT flags, CPoint p);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint p);
    afx_msg void OnRButtonDown(UINT flags, CPoint p);
    afx_msg void OnRButtonUp(UINT flags, CPoint p);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint p);
    afx_msg void OnMButtonDown(UINT flags, CPoint p);
    afx_msg void OnMouseHover(UINT flags, CPoint p);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint p);
    afx_msg void OnNcLButtonDown(UINT hit, CPoint p);
    afx_msg void OnNcRButtonDown(UINT hit, CPoint p);
    afx_msg void OnNcMButtonDown(UINT hit, CPoint p);
    afx_msg void OnKeyDown(UINT ch, UINT rep, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT rep, UINT flags);
    afx_msg void OnChar(UINT ch, UINT rep, UINT flags);
    afx_msg void OnSysKeyDown(UINT ch, UINT rep, UINT flags);
    afx_msg void OnSysKeyUp(UINT ch, UINT rep, UINT flags);
    afx_msg void OnSysCommand(UINT id, LPARAM lp);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT hit, UINT msg);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint p);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnEndSession(BOOL ending);
    afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* cds);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnCancelMode();
    afx_msg UINT OnPowerBroadcast(UINT event, LPARAM data);
    afx_msg void OnInitMenuPopup(CMenu* menu, UINT index, BOOL sysMenu);
    afx_msg LRESULT OnNcHitTest(CPoint p);
    afx_msg void OnWindowPosChanged(WINDOWPOS* wp);
    afx_msg LRESULT OnDisplayChange(WPARAM wp, LPARAM lp);

    WNDPROC m_pfnSuper = nullptr;   // the window's procedure before this object took it
    int m_nFlags = 0;
    int m_nModalResult = -1;

protected:
    friend struct CWndAccess;
    // An empty tag type that keeps the constructor below apart from the ordinary one, so a bare
    // HWND cannot turn into a CWnd by accident.
    struct Special {};
    // Stores the handle and does nothing else, which suits objects whose handle is a z-order
    // marker rather than a real window.
    CWnd(Special, HWND h) : m_hWnd(h) {}
    bool m_bTemporary = false;
    bool m_bAutoDeleteTemp = false;
};

// Helpers for the layer and tests: the CWnd procedure that routes to message maps.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
CWnd* AfxGetMainWnd();
// A window class with the given style, cursor, background and icon; the name
// stays valid for the program's life.
LPCTSTR AfxRegisterWndClass(UINT style, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);
