// The contact form (dialog 21025): one PC contact viewed, added or edited, checked and
// stored through the database facade, then handed back to the contacts page.
#pragma once

#include "controls/BitmapEx.h"
#include "controls/BmpButton.h"
#include "controls/EditEx.h"
#include "database/AddressRecord.h"

#include <ui/ui.h>

class CAddressDetailDlg : public CDialog {
public:
    enum { IDD = 21025 };
    enum {
        IDC_DETAIL_CANCEL = 21009,
        IDC_DETAIL_SAVE = 21010,
        IDC_DETAIL_NAME = 21011,
        IDC_DETAIL_MOBILE = 21012,
        IDC_DETAIL_HOME = 21013,
        IDC_DETAIL_OFFICE = 21014,
        IDC_DETAIL_EMAIL = 21015,
        IDC_DETAIL_OTHER = 21016,
        IDC_LABEL_NAME = 21040,   // the six labels, in the order name, mobile, home, office, e-mail, other
    };
    enum { kMaxContacts = 1000 };

    explicit CAddressDetailDlg(CWnd* pParent = nullptr);
    ~CAddressDetailDlg() override;

    // Edit mode: id and six fields from the record; the form counts as unchanged.
    void SetRecord(CAddressRecord* pRecord);
    // Add mode, empty but for the mobile number (may be empty).
    void SetNewRecord(LPCTSTR lpszMobile);
    BOOL GetRecord(CAddressRecord* pRecord);
    BOOL SaveRecord();
    BOOL IsEmpty() const;

    void SetNewMode(BOOL bNew)
    {
        m_bNewRecord = bNew;
        Invalidate();
    }
    BOOL IsNewRecord() const { return m_bNewRecord; }
    BOOL IsCommitted() const { return m_bCommitted; }
    BOOL IsUnchanged() const { return m_bUnchanged; }
    int GetPID() const { return m_nPID; }
    CEditEx& Field(int id);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Enter and Esc in the form are the form's, not the main window's.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnBtnSave();
    afx_msg void OnBtnCancel();
    afx_msg void OnFieldChange();
    DECLARE_MESSAGE_MAP()

private:
    BOOL Refuse(LPCTSTR textId, CWnd* focus, BOOL error = FALSE);
    // Add mode under the lock: FALSE with the text id of the refusal.
    BOOL InsertLocked(CAddressRecord& record, LPCTSTR& refusal);

    int m_nPID = -1;
    BOOL m_bNewRecord = TRUE;
    BOOL m_bCommitted = FALSE;
    BOOL m_bUnchanged = TRUE;
    CBmpButton m_btnSave, m_btnCancel;
    CEditEx m_editOther, m_editName, m_editHome, m_editEmail, m_editOffice, m_editMobile;
    CBrush m_brushBk;
    CBrush m_brushFrame;
    CBitmapEx m_bmpLeftBk;
    CBitmapEx m_bmpHead;
    int m_nLeftWidth = 0, m_nLeftHeight = 0;
    int m_nHeadWidth = 0, m_nHeadHeight = 0, m_nHeadHalf = 0;
    CRect m_rcFields[6];
};

// A text that holds nothing but blanks counts as empty.
BOOL IsBlankText(const CString& text);
