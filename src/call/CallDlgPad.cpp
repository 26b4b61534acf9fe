// The call page's dial pad, keyboard routing and tones on the line, and its volume row and
// Mute button.
#include "call/CallDlg.h"

#include "ResMgr/ResMgr.h"
#include "call/CallPageText.h"
#include "call/KeySound.h"
#include "common/DeviceCall.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"

#include <iterator>

using callpage::CallLog;

namespace {

// A press on the clear button that lasts at least this long empties the number field; one of 599
// ms does not.
constexpr DWORD kClrClearMs = 600;
// ReadVolumes waits kVolumeRetryMs after each failed try, the last one too, so a silent device
// costs 4 * 150 = 600 ms on top of the calls.
constexpr int kVolumeReadTries = 4;
constexpr DWORD kVolumeRetryMs = 150;
constexpr UINT kAccelCall = 14720;

// The earpiece maximum the device reported last; every earpiece read and write updates it.
BYTE g_byMaxVolume = 4;

struct Key {
    int id;
    LPCTSTR skin;
    TCHAR ch;
};
// Entry i belongs to m_btnKeys[i] in InitButtons. The star key has its own button member, with
// separate handlers for single and double clicks.
const Key kKeys[] = {
    {CCallDlg::IDC_KEY_1, QVIDB_CALL_BITMAP_NUM_ONE, L'1'},   {CCallDlg::IDC_KEY_2, QVIDB_CALL_BITMAP_NUM_TWO, L'2'},
    {CCallDlg::IDC_KEY_3, QVIDB_CALL_BITMAP_NUM_THREE, L'3'}, {CCallDlg::IDC_KEY_4, QVIDB_CALL_BITMAP_NUM_FOUR, L'4'},
    {CCallDlg::IDC_KEY_5, QVIDB_CALL_BITMAP_NUM_FIVE, L'5'},  {CCallDlg::IDC_KEY_6, QVIDB_CALL_BITMAP_NUM_SIX, L'6'},
    {CCallDlg::IDC_KEY_7, QVIDB_CALL_BITMAP_NUM_SEVEN, L'7'}, {CCallDlg::IDC_KEY_8, QVIDB_CALL_BITMAP_NUM_EIGHT, L'8'},
    {CCallDlg::IDC_KEY_9, QVIDB_CALL_BITMAP_NUM_NINE, L'9'},  {CCallDlg::IDC_KEY_0, QVIDB_CALL_BITMAP_NUM_ZERO, L'0'},
    {CCallDlg::IDC_KEY_HASH, QVIDB_CALL_BITMAP_NUM_CROSS, L'#'},
};
static_assert(std::size(kKeys) == CCallDlg::kPadKeys);

// The volume steps are listed twice, for the main keys and the numeric pad. No entry has FSHIFT,
// so Ctrl with the plus key matches and Ctrl+Shift with it does not.
const ACCEL kCallAccel[] = {
    {FVIRTKEY | FCONTROL, VK_OEM_PLUS, CCallDlg::IDC_VOLUME_UP},
    {FVIRTKEY | FCONTROL, VK_ADD, CCallDlg::IDC_VOLUME_UP},
    {FVIRTKEY | FCONTROL, VK_OEM_MINUS, CCallDlg::IDC_VOLUME_DOWN},
    {FVIRTKEY | FCONTROL, VK_SUBTRACT, CCallDlg::IDC_VOLUME_DOWN},
    {FVIRTKEY | FCONTROL, 'B', CCallDlg::IDC_CALL_BOOK},
    {FVIRTKEY | FCONTROL, 'D', CCallDlg::IDC_CALL_DIAL},
    {FVIRTKEY | FCONTROL, 'H', CCallDlg::IDC_CALL_CUT},
    {FVIRTKEY | FCONTROL, 'M', CCallDlg::IDC_CALL_MUTE},
};
UI_REGISTER_ACCEL(kAccelCall, kCallAccel);

}  // namespace

BYTE CCallDlg::GetStoredMaxVolume()
{
    return g_byMaxVolume;
}

void CCallDlg::InitButtons()
{
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (!m_btnKeys[i].SubclassDlgItem(kKeys[i].id, this))
            continue;
        m_btnKeys[i].SetSkin(kKeys[i].skin, nullptr, nullptr);
        m_btnKeys[i].SetNotify(TRUE, static_cast<UINT>(kKeys[i].ch));
    }
    const struct {
        CBmpButton* button;
        int id;
        LPCTSTR skin;
    } buttons[] = {
        {&m_btnStar, IDC_KEY_STAR, QVIDB_CALL_BITMAP_NUM_STAR},   {&m_btnDial, IDC_CALL_DIAL, QVIDB_CALL_BITMAP_DIAL},
        {&m_btnCut, IDC_CALL_CUT, QVIDB_CALL_BITMAP_CUT},         {&m_btnClr, IDC_CALL_CLR, QVIDB_CALL_BITMAP_CLR},
        {&m_btnBook, IDC_CALL_BOOK, QVIDB_CALL_BITMAP_BOOK},      {&m_btnMute, IDC_CALL_MUTE, QVIDB_CALL_BITMAP_MIC_MUTE},
        {&m_btnVolDown, IDC_VOLUME_DOWN, QVIDB_CALL_BITMAP_VOLUME_DOWN},
        {&m_btnVolUp, IDC_VOLUME_UP, QVIDB_CALL_BITMAP_VOLUME_UP},
    };
    for (const auto& b : buttons) {
        if (b.button->SubclassDlgItem(b.id, this)) {
            b.button->SetSkin(b.skin, nullptr, nullptr);
            b.button->SetWindowText(L"");
        }
    }
    if (m_picSpeaker.SubclassDlgItem(IDC_CALL_SPEAKER, this) &&
        CResMgr::Instance()->GetBitmap(QVIDB_CALL_BITMAP_SPEAKER, m_bmpSpeaker))
        m_picSpeaker.SetBitmap(static_cast<HBITMAP>(m_bmpSpeaker.GetSafeHandle()));
    if (m_sliderVolume.SubclassDlgItem(IDC_VOLUME_SLIDER, this) &&
        !m_sliderVolume.SetChannelBitmaps(QVIDB_CALL_BITMAP_VOLUME, QVIDB_CALL_BITMAP_VOLUME_ACTIVE))
        CallLog(LOG_WARN, L"the volume slider's pictures are missing");
    m_hAccel = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(kAccelCall));
}

// ---------------------------------------------------------------- volume

int CCallDlg::GetDeviceVolume(BYTE kind, BYTE& volume, BYTE& maximum)
{
    if (ApiSRVGetDeviceVolume == nullptr) {
        CallLog(LOG_WARN, L"ApiSRVGetDeviceVolume = NULL");
        return -1;
    }
    if (!DEVICE_CALL(LOG_MOD_CALL, SRVGetDeviceVolume, m_dwErrCode, kind, &volume, &maximum)) {
        CString text;
        CResMgr::Instance()->GetString(text, QVIDS_CALL_FAILED_VOLUME);
        CallLog(LOG_WARN, text, static_cast<long>(m_dwErrCode));
        return -1;
    }
    if (kind == RZ_VOLUME_EARPIECE)
        g_byMaxVolume = maximum;
    CallLog(LOG_INFO, L"ApiSRVGetDeviceVolume() Ok");
    return 1;
}

// The level is not checked here; callers keep it between 0 and the maximum they have just read.
int CCallDlg::SetDeviceVolume(BYTE kind, BYTE volume)
{
    if (ApiSRVSetDeviceVolume == nullptr) {
        CallLog(LOG_WARN, L"ApiSRVSetDeviceVolume = NULL");
        return -1;
    }
    if (!DEVICE_CALL(LOG_MOD_CALL, SRVSetDeviceVolume, m_dwErrCode, kind, volume, &g_byMaxVolume)) {
        CString text;
        CResMgr::Instance()->GetString(text, QVIDS_CALL_FAILED_VOLUME);
        CallLog(LOG_WARN, text, static_cast<long>(m_dwErrCode));
        return -1;
    }
    CallLog(LOG_INFO, L"ApiSRVSetDeviceVolume() Ok");
    return 1;
}

// Takes the slider's range from g_byMaxVolume, so a device read should come first. The range is
// set before the position because a slider confines its position to it: with 0 to 4 still in
// force, a volume of 6 would land on 4.
void CCallDlg::ShowVolume(BYTE volume)
{
    m_nShownVolume = volume;
    m_sliderVolume.SetRange(0, g_byMaxVolume, FALSE);
    m_sliderVolume.SetPos(volume);
}

// Starts from the volume the device reports now, not the one shown, so a change made elsewhere is
// taken up. At either end nothing is written, but the slider is still refreshed.
void CCallDlg::StepVolume(int delta)
{
    if (m_nCardStatus <= 2)
        return;
    BYTE volume = 0, maximum = 0;
    if (GetDeviceVolume(RZ_VOLUME_EARPIECE, volume, maximum) != 1) {
        CallLog(LOG_ERROR, L"GetDeviceVolume() failed!");
        return;
    }
    // The ends are tested before the step because the sum is cast to a BYTE: 0 - 1 would become
    // 255.
    if (delta < 0 && volume == 0) {
        CallLog(LOG_TRACE, L"the volume is at its lowest");
    } else if (delta > 0 && volume >= maximum) {
        CallLog(LOG_TRACE, L"the volume is at its highest");
    } else {
        const BYTE next = static_cast<BYTE>(volume + delta);
        if (SetDeviceVolume(RZ_VOLUME_EARPIECE, next) != 1) {
            CallLog(LOG_ERROR, L"SetDeviceVolume() failed!");
            return;
        }
        volume = next;
    }
    ShowVolume(volume);
}

void CCallDlg::OnVolumeDown()
{
    StepVolume(-1);
}

void CCallDlg::OnVolumeUp()
{
    StepVolume(+1);
}

// A dragged level is set on the device; where the device does not take it, the slider goes
// back to the volume in force, so the screen never shows a volume that is not.
LRESULT CCallDlg::OnVolumeMoved(WPARAM, LPARAM lParam)
{
    BYTE volume = 0, maximum = 0;
    if (m_nCardStatus <= 2 || GetDeviceVolume(RZ_VOLUME_EARPIECE, volume, maximum) != 1) {
        m_sliderVolume.SetPos(m_nShownVolume);
        return 0;
    }
    const int wanted = static_cast<int>(lParam);
    // The range is tested on the int, before the cast, since 256 would turn into 0 as a BYTE.
    if (wanted >= 0 && wanted <= maximum && wanted != volume &&
        SetDeviceVolume(RZ_VOLUME_EARPIECE, static_cast<BYTE>(wanted)) == 1)
        volume = static_cast<BYTE>(wanted);
    ShowVolume(volume);
    return 0;
}

void CCallDlg::ReadVolumes()
{
    BYTE volume = 0, maximum = 0;
    for (int attempt = 0; attempt < kVolumeReadTries; ++attempt) {
        if (GetDeviceVolume(RZ_VOLUME_EARPIECE, volume, maximum) == 1) {
            ShowVolume(volume);
            break;
        }
        ::Sleep(kVolumeRetryMs);
        CallLog(LOG_ERROR, L"GetDeviceVolume() failed!");
    }
    BYTE mic = 0;
    if (GetDeviceVolume(RZ_VOLUME_MIC, mic, maximum) != 1) {
        CallLog(LOG_ERROR, L"OnNetCardEnable(): GetDeviceVolume() failed");
        return;
    }
    // A microphone level of 0 counts as muted, so the button follows the device and not the last
    // click.
    SetMuteState(mic == 0);
}

void CCallDlg::SetMuteState(BOOL muted)
{
    m_bMicMute = muted;
    if (m_btnMute.GetSafeHwnd() != nullptr) {
        m_btnMute.ChangeSkin(muted ? QVIDB_CALL_BITMAP_MIC_MUTE_TRUE : QVIDB_CALL_BITMAP_MIC_MUTE, nullptr);
        m_btnMute.Invalidate(FALSE);
    }
}

void CCallDlg::OnMicMute()
{
    if (m_enCallStatus != Call_Status_Talking) {
        CallLog(LOG_TRACE, L"OnMicMute() return");
        return;
    }
    SetMicMute(!m_bMicMute);
}

// Muting writes level 0 and unmuting writes the microphone's maximum, not the earlier level: with
// a maximum of 5, a level of 3 comes back as 5.
void CCallDlg::SetMicMute(BOOL mute)
{
    BYTE volume = 0, maximum = 0;
    if (GetDeviceVolume(RZ_VOLUME_MIC, volume, maximum) != 1) {
        CallLog(LOG_ERROR, L"OnMicMute(): GetDeviceVolume() failed");
        return;
    }
    if ((mute && volume == 0) || (!mute && volume > 0))
        return;
    if (SetDeviceVolume(RZ_VOLUME_MIC, mute ? 0 : maximum) != 1) {
        CallLog(LOG_ERROR, L"OnMicMute(): SetDeviceVolume() failed");
        return;
    }
    SetMuteState(mute);
}

// ---------------------------------------------------------------- keys and tones

LRESULT CCallDlg::OnBtnDown(WPARAM wParam, LPARAM)
{
    if (m_enCallStatus != Call_Status_Talking)
        return 0;
    m_bDtmfKeyDown = TRUE;
    OnCallChar(wParam, 0);
    return 0;
}

LRESULT CCallDlg::OnBtnUp(WPARAM wParam, LPARAM)
{
    m_bDtmfKeyDown = FALSE;
    OnCallChar(wParam, 0);
    return 0;
}

LRESULT CCallDlg::OnStarSingleClick(WPARAM, LPARAM)
{
    CallLog(LOG_TRACE, L"OnStarSingleClick()");
    OnCallChar('*', 0);
    return 0;
}

LRESULT CCallDlg::OnStarDoubleClick(WPARAM, LPARAM)
{
    CallLog(LOG_TRACE, L"OnStarDoubleClick()");
    OnCallChar('+', 0);
    return 0;
}

// Makes SendDtmf ignore releases until the next press clears the flag.
LRESULT CCallDlg::OnBtnDblClk(WPARAM, LPARAM)
{
    m_bDtmfDblClk = TRUE;
    return 0;
}

LRESULT CCallDlg::OnCallCharMessage(WPARAM wParam, LPARAM lParam)
{
    OnCallChar(wParam, lParam);
    return 0;
}

// A permitted character joins the number while idle or typing and becomes a tone while talking. In
// other states, such as an incoming call, it is dropped without a beep.
void CCallDlg::OnCallChar(WPARAM ch, LPARAM keyData)
{
    if (!IsAllowChar(static_cast<WCHAR>(ch))) {
        ::MessageBeep(0);
        CallLog(LOG_INFO, L"IsAllowChar() failed!", static_cast<long>(ch));
        return;
    }
    if (m_enCallStatus == Call_Status_Idle || m_enCallStatus == Call_Status_Typing)
        TypeChar(ch, keyData);
    else if (m_enCallStatus == Call_Status_Talking)
        SendDtmf(ch);
}

// The state changes before the character is sent, so whatever the field reports while handling it
// already finds the page in Typing.
void CCallDlg::TypeChar(WPARAM ch, LPARAM keyData)
{
    m_enCallStatus = Call_Status_Typing;
    if (m_editNumber.GetSafeHwnd() != nullptr)
        m_editNumber.SendMessage(WM_CHAR, ch, keyData);
}

// Runs twice for a held key: the press starts a continuous tone and returns, the release stops it
// and adds the digit to the display. If the stop call is unavailable or fails, a single burst is
// tried; when that fails too, the digit is not shown.
void CCallDlg::SendDtmf(WPARAM ch)
{
    const char digit = static_cast<char>(ch);
    if (m_bDtmfKeyDown) {
        m_bDtmfDblClk = FALSE;
        if (ApiCMDtmfDialEx != nullptr && DEVICE_CALL(LOG_MOD_CALL, CMDtmfDialEx, m_dwErrCode, 0u, 0u, digit, m_hCall)) {
            // Kept so that ReleaseHeldKey can stop this tone with the same character if no release
            // arrives.
            m_bToneRunning = TRUE;
            m_chToneRunning = ch;
        } else {
            CallLog(LOG_WARN, L"ApiCMDtmfDial() continue mode start failed!", static_cast<long>(ch),
                   static_cast<long>(m_dwErrCode));
        }
        return;
    }
    if (m_bDtmfDblClk)
        return;
    m_bToneRunning = FALSE;
    if (ApiCMDtmfDialEx == nullptr || !DEVICE_CALL(LOG_MOD_CALL, CMDtmfDialEx, m_dwErrCode, 0u, 1u, digit, m_hCall)) {
        CallLog(LOG_WARN, L"ApiCMDtmfDialEX() continue mode stop failed!", static_cast<long>(ch),
               static_cast<long>(m_dwErrCode));
        if (ApiCMDtmfDial == nullptr || !DEVICE_CALL(LOG_MOD_CALL, CMDtmfDial, m_dwErrCode, digit, m_hCall)) {
            CallLog(LOG_WARN, L"ApiCMDtmfDial() burst mode failed!", static_cast<long>(ch),
                   static_cast<long>(m_dwErrCode));
            return;
        }
    }
    if (!m_bDtmfStatus) {
        m_strDtmfNumber.Empty();
        m_bDtmfStatus = TRUE;
        ShowDtmfDisplay();
    }
    m_strDtmfNumber += static_cast<TCHAR>(ch);
    // Keeps the newest digits: with a limit of 3, 1234 would show as 234.
    if (m_strDtmfNumber.GetLength() > CCallTransEdit::kMaxNumberChars)
        m_strDtmfNumber = m_strDtmfNumber.Right(CCallTransEdit::kMaxNumberChars);
    SetLcdNumber(m_strDtmfNumber);
}

// Can be called with no key held, since a stop is sent only for a running tone. The running flag
// is cleared before the device call, so a failed stop is logged and not tried again.
void CCallDlg::ReleaseHeldKey()
{
    if (m_bToneRunning) {
        // A tone started by a key whose release never came is stopped here.
        m_bToneRunning = FALSE;
        if (ApiCMDtmfDialEx != nullptr && m_hCall != 0 &&
            !DEVICE_CALL(LOG_MOD_CALL, CMDtmfDialEx, m_dwErrCode, 0u, 1u, static_cast<char>(m_chToneRunning), m_hCall))
            CallLog(LOG_WARN, L"the held key's tone could not be stopped", static_cast<long>(m_dwErrCode));
    }
    m_bKeyReady = TRUE;
    m_bDtmfKeyPending = FALSE;
    m_bDtmfKeyDown = FALSE;
    m_bDtmfDblClk = FALSE;
}

// Must run while m_hCall still names the call, because ReleaseHeldKey sends no stop for a handle
// of 0.
void CCallDlg::ResetPad()
{
    ReleaseHeldKey();
    m_btnStar.SetTalkMode(FALSE);
    if (m_bMicMute)
        SetMicMute(FALSE);
    // SetMicMute can return early without touching the flag or the picture, so both are reset here
    // as well.
    SetMuteState(FALSE);
}

// WM_KEYUP goes to the window with the focus, so once the focus has left, the release may not
// reach this page and the tone would go on. m_bKeyReady is FALSE while a key is held.
void CCallDlg::OnPadKillFocus()
{
    if (!m_bKeyReady)
        ReleaseHeldKey();
}

// Sees messages for the page's child windows before they are dispatched, so the keys work
// whichever control has the focus. Returning TRUE ends a message here: it is neither translated
// nor delivered.
BOOL CCallDlg::PreTranslateMessage(MSG* pMsg)
{
    const HWND clr = m_btnClr.GetSafeHwnd();
    const HWND field = m_editNumber.GetSafeHwnd();
    if (pMsg->message >= WM_KEYDOWN && pMsg->message <= WM_KEYLAST && m_hAccel != nullptr &&
        ::TranslateAccelerator(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    switch (pMsg->message) {
    case WM_LBUTTONDOWN:
    // A quick second press arrives as a double click, not as a button down, and must restart the
    // clock too. With presses at 0 and 300 ms and a release at 650, the hold is 350 ms; measured
    // from 0 it would clear the number.
    case WM_LBUTTONDBLCLK:
        if (pMsg->hwnd == clr && m_enCallStatus == Call_Status_Typing)
            m_dwClrDownTick = GetPadTicks();
        break;
    case WM_LBUTTONUP:
        if (pMsg->hwnd == clr && m_enCallStatus == Call_Status_Typing) {
            m_dwClrUpTick = GetPadTicks();
            if (m_dwClrUpTick - m_dwClrDownTick >= kClrClearMs && field != nullptr) {
                // A long press clears the whole number; the field's change brings the idle screen.
                m_editNumber.SetSel(0, -1);
                m_editNumber.ReplaceSel(L"");
                m_editNumber.Reformat();
            }
        }
        break;
    case WM_RBUTTONDOWN:
        if (pMsg->hwnd == field)
            return TRUE;
        break;
    case WM_KEYDOWN:
        // A fresh press while a key is still held for a tone: that key's release was lost.
        if (!m_bKeyReady && (pMsg->lParam & (1 << 30)) == 0)
            ReleaseHeldKey();
        // WM_CHAR brings a character but WM_KEYUP a virtual key, so the key is noted here to match
        // the two. On a US layout Shift+3 gives the character '#', while the release reports the
        // key '3'.
        if (m_bKeyReady)
            m_nDtmfVirtKey = static_cast<UINT>(pMsg->wParam);
        switch (pMsg->wParam) {
        case VK_RETURN:
            if (m_enCallStatus == Call_Status_Typing || m_enCallStatus == Call_Status_Talking)
                PostMessage(WM_COMMAND, MAKEWPARAM(IDC_CALL_DIAL, BN_CLICKED), 0);
            else if (m_enCallStatus == Call_Status_Incoming)
                OnNotifierOk(0, 0);
            return TRUE;
        // Swallowed before the dialog's own key handling, where Escape would cancel and Space
        // would press the focused button.
        case VK_ESCAPE:
        case VK_SPACE: return TRUE;
        default: break;
        }
        break;
    case WM_KEYUP:
        // Only the key that started the tone ends it; letting go of Shift first, for instance,
        // leaves it running.
        if (m_enCallStatus == Call_Status_Talking && m_bDtmfKeyPending &&
            static_cast<UINT>(pMsg->wParam) == m_nDtmfVirtKey) {
            m_bKeyReady = TRUE;
            PostMessage(WM_BTN_UP, m_msgDtmfKey.wParam, m_msgDtmfKey.lParam);
            m_bDtmfKeyDown = FALSE;
            m_bDtmfKeyPending = FALSE;
        }
        break;
    case WM_CHAR:
        if (pMsg->wParam == VK_BACK) {
            OnClr();
            return TRUE;
        }
        if (m_enCallStatus == Call_Status_Idle || m_enCallStatus == Call_Status_Typing) {
            if (field != nullptr)
                m_editNumber.SendMessage(WM_CHAR, pMsg->wParam, pMsg->lParam);
        } else if (m_enCallStatus == Call_Status_Talking) {
            // Auto-repeat sends further WM_CHARs while the key is down; only the first starts a
            // tone. The message is kept so that WM_KEYUP can post the same character.
            if (m_bKeyReady) {
                m_msgDtmfKey = *pMsg;
                m_bDtmfKeyPending = TRUE;
                SendMessage(WM_BTN_DOWN, pMsg->wParam, 0);
                m_bKeyReady = FALSE;
            }
        }
        if (m_enCallStatus != Call_Status_Talking)
            CallLog(LOG_TRACE, L"CCallDlg::WM_CHAR", static_cast<long>(pMsg->wParam));
        return TRUE;
    default: break;
    }
    return CModulePage::PreTranslateMessage(pMsg);
}

