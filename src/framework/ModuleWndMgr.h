// The main window's table of page windows: shows one page at a time and routes messages to
// one page, to the shown page or to all of them.
#pragma once

#include <win/win.h>
#include <ui/wnd.h>

#include <vector>

#include "framework/ModuleCtrl.h"

// Answer of a send that found no page window.
constexpr LRESULT MODULE_NO_WINDOW = 1003;

class CModuleWndMgr {
public:
    class CModuleWnd {
    public:
        CModuleWnd(UINT id, CWnd* wnd) : m_nModuleId(id), m_pWnd(wnd) {}
        virtual ~CModuleWnd() { m_pWnd = nullptr; }
        UINT m_nModuleId;
        CWnd* m_pWnd;   // not owned
    };

    CModuleWndMgr();
    CModuleWndMgr(const CModuleWndMgr&) = delete;
    CModuleWndMgr& operator=(const CModuleWndMgr&) = delete;
    virtual ~CModuleWndMgr();

    void AddModule(UINT id, CWnd* wnd);

    // The toolbar whose page buttons follow the shown page (not owned). Any class with
    // SelectCall, SelectSms, SelectAddressbook and SelectCallInfo will do.
    template <class Toolbar>
    void SetToolbar(Toolbar* toolbar) {
        m_pToolbar = toolbar;
        m_pfnSelect = toolbar ? &SelectButton<Toolbar> : nullptr;
    }

    CModuleWnd* FindModule(UINT id) const;
    CWnd* GetModuleWnd(UINT id) const;
    HWND GetModuleHwnd(UINT id) const;   // (HWND)-1 when the id has no page window
    UINT GetCurModule() const { return m_nCurModule; }
    UINT SetCurModule(UINT id);
    BOOL HasCurModule() const;
    CWnd* GetCurModuleWnd() const { return GetModuleWnd(m_nCurModule); }

    BOOL SwitchModule(UINT id);
    void SwitchToFirstModule();
    BOOL ShowCurModule(int showCmd);

    LRESULT SendToModule(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) const;
    BOOL PostToModule(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) const;
    LRESULT SendToCurModule(UINT msg, WPARAM wParam, LPARAM lParam) const;
    // FALSE when there is no current page, like a post that found no window.
    BOOL PostToCurModule(UINT msg, WPARAM wParam, LPARAM lParam) const;
    void SendToAllModules(UINT msg, WPARAM wParam, LPARAM lParam) const;

    BOOL MoveModule(UINT id, const RECT& rect, BOOL repaint);
    void UpdateToolbar(UINT id);
    void CancelModeCurModule() const;

    // The current page's window and every window below it, depth first.
    static void CollectWindowTree(HWND root, std::vector<HWND>& out);

private:
    template <class Toolbar>
    static void SelectButton(void* toolbar, UINT id) {
        Toolbar* t = static_cast<Toolbar*>(toolbar);
        switch (id) {
        case MODULE_CALL: t->SelectCall(); break;
        case MODULE_SMS: t->SelectSms(); break;
        case MODULE_ADDRESSBOOK: t->SelectAddressbook(); break;
        case MODULE_CALLRECORD: t->SelectCallInfo(); break;
        default: break;
        }
    }

    std::vector<CModuleWnd*> m_modules;   // owned
    UINT m_nCurModule;
    void* m_pToolbar;                     // not owned
    void (*m_pfnSelect)(void*, UINT);
};
