// A page of the Options dialog: a child dialog inside the tab control that reads its settings
// from the dialog's profile when it opens and writes them only when the dialog's OK is pressed.
#pragma once

#include <ui/ui.h>

class CDSDialProfile;

class CTabPageDlg : public CDialog {
public:
    // What SetDataToFile achieved.
    enum SaveResult {
        SAVE_OK,
        SAVE_FAILED,          // something was not stored; the user has not been told yet
        SAVE_FAILED_SHOWN,    // something was not stored and the page told the user
    };

    CTabPageDlg(UINT idd, CWnd* parent);
    ~CTabPageDlg() override;

    // Given before the page is created.
    void SetProfile(CDSDialProfile* profile) { m_pProfile = profile; }

    virtual void ReadDataFromFile() = 0;
    virtual void ReadDefault() = 0;
    virtual SaveResult SetDataToFile() = 0;
    // The page's tab is being left.
    virtual void OnLeavePage() {}

protected:
    // Enter and Esc inside a page do nothing of their own.
    void OnOK() override {}
    void OnCancel() override {}

    CDSDialProfile* m_pProfile;
};
