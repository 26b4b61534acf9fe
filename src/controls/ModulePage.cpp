#include "controls/ModulePage.h"

#include "controls/PageFrame.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "framework/Messages.h"
#include "framework/ModuleCtrl.h"
#include "framework/QVMsg.h"
#include "util/WriteLog.h"

namespace {

constexpr UINT kPromptBox = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kQuestionBox = MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND;

}  // namespace

// ---- the relay ----

const CModulePage::DeviceEvent* CModulePage::CDeviceRelay::Find(uint32_t dwEventId) const
{
    for (std::size_t i = 0; i < m_nEvents; ++i) {
        if (m_pEvents[i].id == dwEventId)
            return &m_pEvents[i];
    }
    return nullptr;
}

BOOL CModulePage::CDeviceRelay::Relay(uint32_t dwEventId, const void* pData) const
{
    const DeviceEvent* event = Find(dwEventId);
    if (event == nullptr) {
        WriteLog(m_wLogModule, LOG_TRACE, CString(L"device event not taken"), __FILE__, __LINE__,
                 static_cast<long>(dwEventId));
        return FALSE;
    }
    if (pData == nullptr && event->size != 0) {
        WriteLog(m_wLogModule, LOG_ERROR, CString(L"device event without data"), __FILE__, __LINE__,
                 static_cast<long>(dwEventId));
        return FALSE;
    }
    const HWND target = m_hTarget.load();
    if (target == nullptr) {
        WriteLog(m_wLogModule, LOG_WARN, CString(L"device event before the page exists"), __FILE__, __LINE__,
                 static_cast<long>(dwEventId));
        return FALSE;
    }
    // The library's buffer is valid only during the call: the page gets a copy.
    QVMsg* packet = QVMsg::Create(dwEventId, static_cast<const BYTE*>(pData), event->size);
    if (packet == nullptr)
        return FALSE;
    if (!QVMsg::PostToWnd(packet, target)) {
        QVMsg::Free(packet);
        WriteLog(m_wLogModule, LOG_ERROR, CString(L"device event not posted"), __FILE__, __LINE__,
                 static_cast<long>(dwEventId), static_cast<long>(::GetLastError()));
        return FALSE;
    }
    return TRUE;
}

void CModulePage::CDeviceRelay::Detach(HWND hWnd)
{
    HWND expected = hWnd;
    m_hTarget.compare_exchange_strong(expected, nullptr);
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CModulePage, CDialog)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_QVMSG, OnQVMsg)
    ON_MESSAGE(WM_NONETCARD, OnCardState)
    ON_MESSAGE(WM_NETCARDINSERT, OnCardState)
    ON_MESSAGE(WM_NETCARDENABLE, OnCardState)
    ON_MESSAGE(WM_NETCARDDISABLE, OnCardState)
    ON_MESSAGE(WM_NOSIMCARD, OnCardState)
    ON_MESSAGE(WM_LOCKSIMCARD, OnCardState)
    ON_MESSAGE(WM_SIMCARDOK, OnCardState)
    ON_MESSAGE(WM_NETNOTLOGON, OnCardState)
    ON_MESSAGE(WM_NETLOGON, OnCardState)
    ON_MESSAGE(WM_BEFORESWITCH, OnBeforeSwitch)
    ON_MESSAGE(WM_MODULE_ACTIVATE, OnModuleActivate)
END_MESSAGE_MAP()

CModulePage::CModulePage(UINT nIDTemplate, CWnd* pMainWnd, COLORREF back, int titleId, const Observer* observer)
    : CDialog(nIDTemplate, pMainWnd), m_pMainWnd(pMainWnd), m_pObserver(observer), m_crBack(back),
      m_nTitleId(titleId)
{
    m_brush.CreateSolidBrush(back);
}

CModulePage::~CModulePage()
{
    if (m_pObserver != nullptr && m_pObserver->pRelay != nullptr)
        m_pObserver->pRelay->Detach(m_hWnd);
}

void CModulePage::Log(WORD level, LPCWSTR text) const
{
    const WORD module = m_pObserver != nullptr ? m_pObserver->wLogModule : static_cast<WORD>(LOG_MOD_GENERAL);
    CString message(text);
    if (m_pObserver != nullptr && m_pObserver->pszGroup != nullptr)
        message = CString(m_pObserver->pszGroup) + L": " + message;
    WriteLog(module, level, message, __FILE__, __LINE__);
}

BOOL CModulePage::OnInitDialog()
{
    CDialog::OnInitDialog();
    CResMgr::Instance()->SetDlgTexts(this, GetTemplateId());
    // Events go to the window from here on; before, the relay drops them.
    if (m_pObserver != nullptr && m_pObserver->pRelay != nullptr)
        m_pObserver->pRelay->Attach(m_hWnd);
    return TRUE;
}

void CModulePage::OnDestroy()
{
    if (m_pObserver != nullptr && m_pObserver->pRelay != nullptr)
        m_pObserver->pRelay->Detach(m_hWnd);
    QVMsg::FreePending(m_hWnd);
    CDialog::OnDestroy();
}

void CModulePage::RegisterCallBack()
{
    if (m_pObserver == nullptr || !CModuleCtrl::Instance()->IsModuleLoaded(m_pObserver->nModule))
        return;
    PFN_SMSRegisterObserver pfn = *m_pObserver->ppfnRegister;
    if (pfn == nullptr) {
        Log(LOG_ERROR, L"RegisterObserver = NULL");
        return;
    }
    if (pfn(reinterpret_cast<void*>(m_pObserver->pfnCallback), RZ_OBSERVER_FUNCTION)) {
        m_bRegistered = TRUE;
        Log(LOG_TRACE, L"RegisterCallBack() OK");
    } else {
        Log(LOG_ERROR, L"RegisterCallBack() failed");
    }
}

void CModulePage::UnRegisterCallBack()
{
    if (m_pObserver == nullptr || !CModuleCtrl::Instance()->IsModuleLoaded(m_pObserver->nModule))
        return;
    PFN_SMSUnRegisterObserver pfn = *m_pObserver->ppfnUnRegister;
    if (pfn == nullptr) {
        Log(LOG_ERROR, L"UnRegisterObserver = NULL");
        return;
    }
    if (m_bRegistered)
        pfn(reinterpret_cast<void*>(m_pObserver->pfnCallback), RZ_OBSERVER_FUNCTION);
    m_bRegistered = FALSE;
    Log(LOG_TRACE, L"UnRegisterCallBack() OK");
}

BOOL CModulePage::EnableClose()
{
    if (LPCTSTR refusal = GetCloseRefusal()) {
        ResMessageBox(m_hWnd, refusal, QVIDS_CAPTION_PROMPT, kPromptBox);
        OnCloseRefused(FALSE);
        return FALSE;
    }
    LPCTSTR question = GetUnsavedQuestion();
    if (question == nullptr)
        return TRUE;
    switch (ResMessageBox(m_hWnd, question, QVIDS_CAPTION_PROMPT, kQuestionBox)) {
    case IDYES:
        if (KeepUnsaved())
            return TRUE;
        break;
    case IDNO:
        DropUnsaved();
        return TRUE;
    default:
        break;
    }
    OnCloseRefused(TRUE);
    return FALSE;
}

LRESULT CModulePage::OnQVMsg(WPARAM, LPARAM lParam)
{
    // The packet is the page's from here on, also when no handler wants it.
    QVMsg* packet = reinterpret_cast<QVMsg*>(lParam);
    if (packet == nullptr)
        return 0;
    OnDeviceEvent(packet->dwMsgId, packet->GetData(), packet->dwLen);
    QVMsg::Free(packet);
    return 0;
}

void CModulePage::OnDeviceEvent(DWORD, const BYTE*, DWORD) {}

void CModulePage::OnPaint()
{
    pageframe::Paint(this, m_crBack);
}

HBRUSH CModulePage::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // A control that colours itself (a transparent field over the page's picture) answers first.
    LRESULT own = 0;
    if (pWnd != nullptr && pWnd->GetSafeHwnd() != m_hWnd && ReflectLastMsg(pWnd->GetSafeHwnd(), &own) && own != 0)
        return reinterpret_cast<HBRUSH>(own);
    return pageframe::CtlColor(pDC, pWnd, nCtlColor, m_nTitleId, m_brush);
}

LRESULT CModulePage::OnCardState(WPARAM, LPARAM)
{
    m_uLastCardMsg = GetCurrentMessage() ? GetCurrentMessage()->message : 0;
    OnCardStateChanged(m_uLastCardMsg);
    return 0;
}

LRESULT CModulePage::OnBeforeSwitch(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CModulePage::OnModuleActivate(WPARAM, LPARAM)
{
    ++m_nActivate;
    if (IsWindowVisible())
        SetFocus();
    return 0;
}
