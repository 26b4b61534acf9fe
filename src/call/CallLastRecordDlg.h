// The last-calls pop-up (dialog 12200): the ten newest distinct dialled numbers, newest
// first, each with its name. Call, Enter or a double click chooses one.
#pragma once

#include <ui/ui.h>

#include "controls/BmpButton.h"

class CCallLastRecordDlg : public CDialog {
public:
    enum { IDD = 12200, IDC_LAST_RECORD_LIST = 12210 };
    static constexpr int kMaxRows = 10;

    explicit CCallLastRecordDlg(CWnd* pParent = nullptr);
    ~CCallLastRecordDlg() override;

    // IDOK with a number chosen, IDCANCEL, or -1 when the call log could not be read.
    CString GetName() const { return m_strName; }
    CString GetNumber() const { return m_strNumber; }

    // The rows shown, number then name (for the page's tests and the list's owner).
    int GetRowCount() const;
    CString GetRowText(int row, int column) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDblclkList(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    BOOL LoadRecords(int max);
    BOOL FindStringInList(const CString& number) const;
    BOOL InsertRecordToList(const CString& number, const CString& name);

    CBmpButton m_btnOK;
    CBmpButton m_btnCancel;
    CListCtrl m_listRecord;
    CString m_strName;
    CString m_strNumber;
};
