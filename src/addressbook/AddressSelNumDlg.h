// The number chooser (dialog 21030): one of a contact's two or three numbers, for a call or
// for a number field. Long-lived: the owner fills the numbers before each run.
#pragma once

#include "controls/BitmapEx.h"
#include "controls/BmpButton.h"
#include "controls/ListCtrlDrawHead.h"

#include <ui/ui.h>

class CAddressSelNumDlg : public CDialog {
public:
    enum { IDD = 21030 };
    enum { IDC_LIST_NUMBER = 21003 };

    explicit CAddressSelNumDlg(CWnd* parent = nullptr);
    ~CAddressSelNumDlg() override;

    void SetNumbers(const CString& mobile, const CString& home, const CString& office);
    // Call mode without select-only confirms with Call, else with OK.
    void SetCallMode(BOOL on) { m_bCallMode = on; }
    void SetSelectOnly(BOOL on) { m_bSelectOnly = on; }
    BOOL IsSelectOnly() const { return m_bSelectOnly; }
    BOOL IsCallMode() const { return m_bCallMode; }
    CString GetNumber() const { return m_strNumber; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strMobile, m_strHome, m_strOffice;
    CBmpButton m_btnOK, m_btnCancel;
    CListCtrlDrawHead m_list;
    BOOL m_bSelectOnly = FALSE;
    CString m_strNumber;
    BOOL m_bCallMode = TRUE;
    CImageList m_ilSort;
    CBitmapEx m_bmpSort;
};
