// One picture of useful telephone numbers on a plain background, with an OK button. The Help
// command shows it in place of the help file when "KV Support" is set.
#pragma once

#include "controls/BitmapEx.h"

#include <ui/ui.h>

class CKVUsefulNumDlg : public CDialog {
public:
    enum { IDD = 231 };
    static constexpr COLORREF kBackColor = RGB(236, 233, 216);

    explicit CKVUsefulNumDlg(CWnd* parent = nullptr);
    ~CKVUsefulNumDlg() override;

    int GetPictureWidth() const { return m_nWidth; }
    int GetPictureHeight() const { return m_nHeight; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    // The picture's resource id.
    LPCTSTR m_pictureId;

    DECLARE_MESSAGE_MAP()

private:
    CBitmapEx m_bitmap;
    CBrush m_brush;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// The Help command (F1) with "KV Support" set: FALSE when the picture cannot be shown.
BOOL ShowUsefulNumbersDialog(CWnd* parent);
