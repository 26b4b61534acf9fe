// What the four PIN dialogs share: their message boxes, the re-query of the
// PIN state, the code fields (digits only, within the lengths a SIM accepts),
// the busy state while the device works on a code, and closing when the
// device or the SIM goes away while the dialog is open.
#pragma once

#include <win/win.h>
#include <ui/ui.h>

#include "ResMgr/ResID.h"
#include "controls/EditEx.h"

#include <initializer_list>
#include <vector>

class CPinDlgBase : public CDialog {
public:
    // Timer of the verify and unlock dialogs while the device works on a code.
    enum : UINT_PTR { ID_TIMER_PIN_RESULT = 4015 };
    static constexpr UINT kPinResultMs = 5000;

    CPinDlgBase(UINT idTemplate, CWnd* pParent);
    ~CPinDlgBase() override;

    // Ends every open PIN dialog with IDCANCEL, without a device call or a question:
    // the device, its radio or the SIM is gone. Called by the start-up dialog.
    static void CloseForDeviceLoss();
    // The PIN dialog now open (the innermost), NULL when none.
    static CPinDlgBase* GetOpenDialog();

    BOOL WasClosedByDeviceLoss() const { return m_bDeviceLost; }
    BOOL IsBusy() const { return m_bBusy; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();

    // An information box (caption QVIDS_CAPTION_PROMPT) owned by the dialog.
    int PromptBox(LPCTSTR textId);
    // An error box (caption QVIDS_CAPTION_ERROR).
    int ErrorBox(LPCTSTR textId);
    // A Yes/No question (caption QVIDS_CAPTION_PROMPT); IDYES or IDNO.
    int QuestionBox(LPCTSTR textId);

    // Runs the store's PIN query; on failure shows QVIDS_ERRO_NO_DEF when showError.
    BOOL Requery(BOOL showError);
    // The store's remaining attempts into a static.
    void ShowRemainTimes(int controlId);

    // Digits only, limited to maxChars, counted as characters.
    void SetupCodeField(CEditEx& field, int maxChars);
    // Empties a field and the member that held its code.
    static void ClearField(CEditEx& field, CString& code);
    void FocusField(CEditEx& field);
    // Empties every code field of the dialog and wipes the codes they held.
    virtual void ClearCodes() {}

    // A check of the entered codes: when ok is FALSE, its text is shown and its field takes
    // the focus.
    struct CodeCheck {
        BOOL ok;
        LPCTSTR textId;
        CEditEx* field;
    };
    // TRUE when every check holds; at the first that fails the codes are wiped and it is shown.
    BOOL CheckCodes(std::initializer_list<CodeCheck> checks, std::initializer_list<CString*> codes);

    // Disables the dialog and the given buttons under the wait cursor, or back.
    void SetBusy(BOOL busy, CWnd* pOK, CWnd* pCancel);

    // SRVSkipVerifyPin for the Cancel paths of the verify and unlock dialogs; a
    // refusal (or a library without the call) is logged and shown.
    void SkipVerifyPin(CEditEx& focusAfterError);
    // The Cancel of the verify and unlock dialogs: asks questionId; on Yes the codes are
    // cleared, the device skips the PIN request and the dialog ends with IDCANCEL.
    void CancelPinRequest(LPCTSTR questionId, CEditEx& focusField);

    static void Log(WORD level, LPCTSTR text, const char* file, int line, long n1 = 0, long n2 = 0, long n3 = 0);

    BOOL m_bDeviceLost = FALSE;
    BOOL m_bBusy = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    // Before a close for device loss: no result is waited for, no code is kept.
    void OnDeviceLost();
    void Unregister();
    static std::vector<CPinDlgBase*>& OpenDialogs();
};
