// The band across the top of the main window (dialog 186): connect, browser and one button per
// enabled page, and the logo pictures of the configuration. Its buttons pass their commands to
// the main window; the current page's button stays pressed.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/BmpEx.h"
#include "controls/RadioButtonEx.h"

#include <vector>

class CButtonToolbar : public CDialog {
public:
    enum { IDD = 186 };
    enum {
        ID_CONNECT = 4000,
        ID_BROWSER = 4100,
        ID_PAGE_CALL = 4101,
        ID_PAGE_SMS = 4102,
        ID_PAGE_ADDRESSBOOK = 4103,
        ID_PAGE_CALLRECORD = 4104,
    };
    // Highlighted page values.
    enum { HIGHLIGHT_NONE = -1, HIGHLIGHT_CALL = 2, HIGHLIGHT_SMS = 3, HIGHLIGHT_ADDRESSBOOK = 4,
           HIGHLIGHT_CALLRECORD = 5 };
    static constexpr int kPageButtonX = 209;
    static constexpr int kPageButtonStep = 95;
    static constexpr int kButtonY = 4;

    explicit CButtonToolbar(CWnd* pParent = nullptr);
    ~CButtonToolbar() override;

    void SelectCall();
    void SelectSms();
    void SelectAddressbook();
    void SelectCallInfo();
    void UnselectAll();
    void EnableConnect(BOOL bEnable);
    // TRUE: the connect look, FALSE: the disconnect look.
    void SetConnectState(BOOL bConnect);

    int GetHighlighted() const { return m_nHighlighted; }
    BOOL IsConnectEnabled() const;
    CRadioButtonEx* GetButton(UINT id);
    size_t GetLogoCount() const { return m_logos.size(); }

    // Where the page buttons go: x of each of the four modules in module order, -1 when hidden.
    static void PageButtonPositions(const BOOL loaded[4], int x[4]);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg void OnPageButton(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    void Highlight(int page);
    CRadioButtonEx* ButtonForPage(int page);

    // In template order: SMS, browser, connect, call log, call, contacts.
    CRadioButtonEx m_btnSms, m_btnBrowser, m_btnConnect, m_btnCallRecord, m_btnCall, m_btnAddressbook;
    std::vector<CBmpEx*> m_logos;
    CWnd* m_pParent = nullptr;
    CBitmapEx m_bkg;
    int m_nBkgWidth = 0;
    int m_nBkgHeight = 0;
    int m_nHighlighted = HIGHLIGHT_NONE;
    HBITMAP m_hBrowserLogo = nullptr;   // owned when the configuration names one
};
