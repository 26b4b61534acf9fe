// What the four module pages of the main window do alike: the frame (an accent band with the
// title over the page's colour; Enter and Esc never close a page), the card-state broadcasts,
// the device observer with the relay that brings its events and their data to the page's
// thread, and the question whether the program may close.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include <HostAPI.h>

#include <atomic>
#include <cstddef>

class CModulePage : public CDialog {
public:
    // One device event a page takes, with the fixed size of its data.
    struct DeviceEvent {
        uint32_t id;
        uint32_t size;
    };

    // Carries the events of one observer from the library's threads to a page's window: each
    // event with a copy of its data as a packet in WM_QVMSG. The library's plain callbacks
    // have no context, so each page keeps one relay as a static of its file and a callback
    // that calls Relay.
    class CDeviceRelay {
    public:
        template <std::size_t N>
        CDeviceRelay(const DeviceEvent (&events)[N], WORD logModule)
            : m_pEvents(events), m_nEvents(N), m_wLogModule(logModule) {}
        CDeviceRelay(const CDeviceRelay&) = delete;
        CDeviceRelay& operator=(const CDeviceRelay&) = delete;

        // Any thread. Events the table does not name, events without data and events that
        // come while no window is attached are logged and dropped. FALSE when nothing was
        // posted (a packet whose post failed is freed here).
        BOOL Relay(uint32_t dwEventId, const void* pData) const;

        void Attach(HWND hWnd) { m_hTarget.store(hWnd); }
        // Only the window attached last detaches.
        void Detach(HWND hWnd);
        HWND GetTarget() const { return m_hTarget.load(); }

    private:
        const DeviceEvent* Find(uint32_t dwEventId) const;

        const DeviceEvent* m_pEvents;
        std::size_t m_nEvents;
        WORD m_wLogModule;
        std::atomic<HWND> m_hTarget{nullptr};
    };

    // A page's observer: the module that must be built in, the library's two calls of the
    // group (the addresses of the loader's pointers, bound later), the callback and its relay.
    struct Observer {
        UINT nModule;
        WORD wLogModule;
        PFN_SMSRegisterObserver* ppfnRegister;
        PFN_SMSUnRegisterObserver* ppfnUnRegister;
        RZNotifyFunc pfnCallback;
        CDeviceRelay* pRelay;
        LPCWSTR pszGroup;   // for the log: "SMS", "CM"
    };

    // observer may be NULL for a page without one; titleId is the control drawn on the band.
    CModulePage(UINT nIDTemplate, CWnd* pMainWnd, COLORREF back, int titleId,
                const Observer* observer = nullptr);
    ~CModulePage() override;

    // Registers or removes the page's observer when its module is built in and the library
    // offers the calls; called by the main window at start-up and at shutdown.
    void RegisterCallBack();
    void UnRegisterCallBack();
    BOOL IsCallBackRegistered() const { return m_bRegistered; }

    // May the program close now? The first refusal is shown as a prompt and answers FALSE;
    // then an unsaved change is offered for saving (Yes keeps it, No drops it, Cancel stays).
    BOOL EnableClose();

    // The card-state broadcast the page last heard (0 before the first).
    UINT GetLastCardMsg() const { return m_uLastCardMsg; }
    int GetActivateCount() const { return m_nActivate; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // A device event on the page's thread; the packet is freed after it returns, whatever
    // the page did with it.
    virtual void OnDeviceEvent(DWORD dwEventId, const BYTE* pData, DWORD dwLen);

    // Close question, in this order: the text of what keeps the page open now (NULL: nothing);
    // the question about an unsaved change (NULL: nothing unsaved); Yes keeps the change (FALSE
    // when it could not be kept), No drops it. A page whose pane cannot keep a change yet
    // treats Yes as handled, like No.
    virtual LPCTSTR GetCloseRefusal() const { return nullptr; }
    virtual LPCTSTR GetUnsavedQuestion() const { return nullptr; }
    virtual BOOL KeepUnsaved()
    {
        DropUnsaved();
        return TRUE;
    }
    virtual void DropUnsaved() {}
    // After a refusal, and after a Cancel or a failed keep (unsaved TRUE): show the user why.
    virtual void OnCloseRefused(BOOL /*unsaved*/) {}

    // A card-state broadcast (WM_NONETCARD ... WM_NETLOGON), after it has been noted.
    virtual void OnCardStateChanged(UINT /*message*/) {}

    COLORREF GetPageBack() const { return m_crBack; }
    CBrush& GetPageBrush() { return m_brush; }

    // A page that paints or colours itself maps its own handlers; one with its own WM_DESTROY
    // handler calls OnDestroy of this class from it (it detaches the relay and frees queued packets).
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnQVMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCardState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBeforeSwitch(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnModuleActivate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

protected:
    CWnd* m_pMainWnd;

private:
    void Log(WORD level, LPCWSTR text) const;

    const Observer* m_pObserver;
    COLORREF m_crBack;
    int m_nTitleId;
    CBrush m_brush;
    BOOL m_bRegistered = FALSE;
    UINT m_uLastCardMsg = 0;
    int m_nActivate = 0;
};
