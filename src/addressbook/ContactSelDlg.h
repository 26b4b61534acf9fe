// The tick dialog of one contact's numbers (dialog 222): which of them become SMS recipients,
// with "Apply to all items" for the contacts that follow. CollectContactNumbers runs it once
// per contact for every window that hands several contacts to the composer.
#pragma once

#include "database/AddressRecord.h"

#include <ui/ui.h>

#include <vector>

class CContactSelDlg : public CDialog {
public:
    enum { IDD = 222 };
    enum {
        IDC_CHECK_MOBILE = 1121,
        IDC_CHECK_HOME = 1122,
        IDC_CHECK_OFFICE = 1123,
        IDC_NAME = 1124,
        IDC_MOBILE = 1125,
        IDC_HOME = 1126,
        IDC_OFFICE = 1127,
        IDC_APPLY_ALL = 1128,
        IDC_GROUP = 1155,
        IDC_NAME_LABEL = 1156
    };

    explicit CContactSelDlg(CWnd* parent = nullptr);
    ~CContactSelDlg() override;

    void EnableApplyAll(BOOL enable) { m_bApplyAllEnabled = enable; }
    // Takes the contact's texts; with "Apply to all" preset the result is built at once, unless
    // a preset tick names a number this contact lacks, which clears the preset.
    void SetContact(const CAddressRecord& record);
    // Clears the three number ticks first.
    INT_PTR DoModal() override;

    // Presets of a collection (the choice of an earlier contact).
    void SetApplyAll(BOOL on) { m_bApplyAll = on; }
    void SetTicks(BOOL mobile, BOOL home, BOOL office);

    BOOL GetApplyAll() const { return m_bApplyAll; }
    BOOL GetMobileTick() const { return m_bMobile; }
    BOOL GetHomeTick() const { return m_bHome; }
    BOOL GetOfficeTick() const { return m_bOffice; }
    // ";" + number for each ticked number, mobile, home, office.
    const CString& GetResult() const { return m_strResult; }
    int GetCount() const { return m_nCount; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BuildNumbers();

    CString m_strResult;
    int m_nCount = 0;
    CButton m_checkApplyAll, m_checkOffice, m_checkMobile, m_checkHome;
    BOOL m_bApplyAll = FALSE;
    BOOL m_bHome = FALSE, m_bMobile = FALSE, m_bOffice = FALSE;
    CString m_strHome, m_strMobile, m_strName, m_strOffice;
    BOOL m_bApplyAllEnabled = TRUE;
};

// The numbers of the contacts, chosen contact by contact, joined by ";" into numbers (no ";"
// in front or behind). FALSE when a dialog was not confirmed (numbers is left empty), when
// more than 20 numbers were chosen or when none was; the last two say so in a box owned by
// parent and give list the focus on too many.
constexpr int kMaxSmsRecipients = 20;
BOOL CollectContactNumbers(CWnd* parent, CWnd* list, const std::vector<CAddressRecord>& contacts, CString& numbers);
