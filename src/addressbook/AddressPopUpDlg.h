// The contact picker (dialog 21027): every PC contact in a list. Call mode hands back one
// number and the contact's name (through the number chooser when the contact has several);
// SMS mode hands back up to 20 numbers of any number of contacts, joined by ";".
// Long-lived: each run reloads the contacts; results stay until the next confirmation.
#pragma once

#include "addressbook/AddressSelNumDlg.h"
#include "controls/BitmapEx.h"
#include "controls/BmpButton.h"
#include "controls/ListCtrlDrawHead.h"

#include <ui/ui.h>

class CAddressPopUpDlg : public CDialog {
public:
    enum { IDD = 21027 };
    enum { IDC_LIST_CONTACT = 21002 };
    // Columns of the list; item data is the contact id.
    enum { COL_NAME = 0, COL_MOBILE, COL_HOME, COL_OFFICE };

    explicit CAddressPopUpDlg(CWnd* parent = nullptr);
    ~CAddressPopUpDlg() override;

    // TRUE: one contact, one number (GetNumber, GetName); FALSE: SMS recipients (GetNumbers).
    void SetCallMode(BOOL on) { m_bCallMode = on; }
    // In call mode both this dialog and its number chooser confirm with OK instead of Call.
    void SetSelectOnly(BOOL on) { m_bSelectOnly = on; }
    BOOL IsCallMode() const { return m_bCallMode; }
    BOOL IsSelectOnly() const { return m_bSelectOnly; }

    CString GetNumber() const { return m_strNumber; }
    CString GetName() const { return m_strName; }
    // For example "123;456": no ";" in front or behind.
    CString GetNumbers() const { return m_strNumbers; }

    // The number chooser, for its owner's tests and for closing it from outside.
    CAddressSelNumDlg& GetNumberChooser() { return m_dlgSelNum; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void LoadContacts();
    BOOL OnConfirmCall();
    BOOL OnConfirmSMS();

    CBmpButton m_btnOK, m_btnCancel;
    CListCtrlDrawHead m_list;
    CAddressSelNumDlg m_dlgSelNum;
    BOOL m_bSelectOnly = FALSE;
    CString m_strNumber;
    CString m_strNumbers;
    CString m_strName;
    BOOL m_bCallMode = FALSE;
    CImageList m_ilSort;
    CBitmapEx m_bmpSort;
};
