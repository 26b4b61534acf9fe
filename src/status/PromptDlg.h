// The compact view's status strip (dialog 138): signal bars, operator name, connection
// duration, traffic volume and a system-mode line over a skin picture. It has no logic of its
// own: the status panel feeds it through the five setters.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "controls/BitmapEx.h"
#include "controls/StaticEx.h"

class CPromptDlg : public CDialog {
public:
    enum { IDD = 138 };
    enum {
        IDC_PROMPT_OPERATOR = 1021,
        IDC_PROMPT_DURATION = 1023,
        IDC_PROMPT_TRAFFIC = 1025,
        IDC_PROMPT_SYSMODE = 1083,
    };
    // Each picture of the signal strip is this wide; five of them side by side.
    static constexpr int kSignalFrameWidth = 62;

    explicit CPromptDlg(CWnd* pParent = nullptr);
    ~CPromptDlg() override;

    // Levels 1 to 5 are kept; anything else shows no bars.
    void SetSignal(BYTE level);
    void SetOperatorName(const CString& text);
    void SetDuration(const CString& text);
    void SetTraffic(const CString& text);
    void SetSysMode(const CString& text);

    BYTE GetSignal() const { return m_bySignal; }
    const CRect& GetSignalRect() const { return m_rcSignal; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

protected:
private:
    void SetLabelText(CStaticEx& label, const CString& text);

    CBitmapEx m_bmpBack;
    CBitmapEx m_bmpSignal;
    CRect m_rcSignal;
    BYTE m_bySignal = 0;
    CStaticEx m_stcTraffic;
    CStaticEx m_stcDuration;
    CStaticEx m_stcOperator;
    CStaticEx m_stcSysMode;
};
