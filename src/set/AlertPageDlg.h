// What the two alert pages share: a sound path field with Browse and Play, and the preview of
// that sound, which stops on Play, at its end, when the page's tab is left and when the page
// goes.
#pragma once

#include "set/SoundPreview.h"
#include "set/TabPageDlg.h"

class CAlertPageDlg : public CTabPageDlg {
public:
    CAlertPageDlg(UINT idd, CWnd* parent, int pathId, int playId);
    ~CAlertPageDlg() override;

    void OnLeavePage() override { StopPreview(); }
    BOOL IsPreviewPlaying() const { return m_preview.IsPlaying(); }
    int GetPathId() const { return m_nPathId; }

protected:
    // The page's sound path member (exchanged with the path field).
    virtual CString& SoundPath() = 0;

    void BrowseSound();
    void PlaySound();
    void StopPreview();

    afx_msg LRESULT OnMciNotify(WPARAM flags, LPARAM deviceId);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CSoundPreview m_preview;
    int m_nPathId;
    int m_nPlayId;
};
