// What the panes of the SMS page share: a white background and one-pixel frames around
// their fields.
#pragma once

#include <ui/ui.h>

#include <vector>

class CSMSPane : public CDialog {
public:
    CSMSPane(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

protected:
    // The rectangles framed on the white background.
    virtual std::vector<CRect> GetFrames() const = 0;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brushBk;
};
