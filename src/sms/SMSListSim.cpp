// The folder lists' SIM message jobs: the unread check when a device store
// becomes ready, the import of every SIM message, the export of selected
// messages to the SIM, and the end of each job with its summary.
//
// One job at a time (m_chState 'F' free, 'C' checking, 'I' importing, 'E'
// exporting). Workers never touch a control or show a box: they hand
// messages over by sent messages with a time limit and post the texts of
// their boxes (WM_PROGRESS_ERROR). A message leaves the device only once the
// PC has stored it.
#include "sms/SMSList.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/AddrProgressDlg.h"
#include "common/DSDialProfile.h"
#include "common/NetCardStatus.h"
#include "database/DBAPI.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "sms/ImportSimSMS.h"
#include "sms/ReadSMSStrategy.h"
#include "sms/SmsHandOver.h"
#include "sms/SmsRecordConvert.h"
#include "util/TextConvert.h"
#include "util/UTStringA.h"
#include "util/WriteLog.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace {

void SimLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_GENERAL, level, CString(text), __FILE__, __LINE__, n1, n2);
}

// What the export thread gets: handles only, and the SMS ids of the rows
// that were selected when the export started, top to bottom.
struct SExportParam {
    HWND hList = nullptr;
    HWND hProgress = nullptr;
    std::vector<long> ids;
};

// The record of one export step; the list fills it on its own thread. Both
// sides hold it, so a step that outlasts its time limit writes into a record
// that still exists.
using ExportStepRecord = std::shared_ptr<CSMSRecord>;

// Posting does not wait for the box, so the caller goes on at once. The two pointers travel as
// they are and are read later in OnJobError(), so they must be lasting resource ids, not the text
// of a local string.
void PostJobError(HWND hList, LPCTSTR captionId, LPCTSTR textId)
{
    if (hList != nullptr)
        ::PostMessage(hList, WM_PROGRESS_ERROR, reinterpret_cast<WPARAM>(captionId),
                      reinterpret_cast<LPARAM>(textId));
}

// Writes one message to the SIM; FALSE with the device's error code.
BOOL WriteToSim(const CSMSRecord& record, uint32_t& err)
{
    const CUTStringA number(static_cast<LPCTSTR>(record.GetNumber()));
    uint32_t simIndex = 0;
    if (record.GetCodeType() == DB_CODE_UCS2) {
        // The bytes are swapped in a local copy, so the record keeps its text unchanged; 0x0041
        // becomes 0x4100. If the API function is not loaded, its pointer is null and the result is
        // FALSE with err left as the caller set it.
        std::u16string text = record.GetContent().Utf16();
        SwapUcs2Bytes(text.data());
        return ApiSMSSaveMsgToSimW != nullptr && ApiSMSSaveMsgToSimW(number, text.c_str(), &simIndex, &err);
    }
    const CUTStringA text(static_cast<LPCTSTR>(record.GetContent()));
    return ApiSMSSaveMsgToSimA != nullptr && ApiSMSSaveMsgToSimA(number, text, &simIndex, &err);
}

}  // namespace

BOOL CSMSList::IsInImportList(DWORD dwIndex) const
{
    return std::find(m_ImportList.begin(), m_ImportList.end(), dwIndex) != m_ImportList.end() ? TRUE : FALSE;
}

// A non-null result means that a transfer is running. The export window comes first, then the
// import window; in state 'I' or 'E' without either, the list itself stands in. While free or
// checking, with no export window open, the result is null.
CWnd* CSMSList::GetSimTransferProgress() const
{
    if (m_pTransferDlg != nullptr && m_pTransferDlg->GetSafeHwnd() != nullptr)
        return m_pTransferDlg;
    if (m_chState != L'I' && m_chState != L'E')
        return nullptr;
    // Running without a window of its own still counts.
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        return const_cast<CProgressDlg*>(&m_dlgProgress);
    return const_cast<CSMSList*>(this);
}

void CSMSList::StopProgress()
{
    // The thread was given the address of m_dlgProgress, so it is stopped before that window goes
    // away.
    m_ProgressThread.Stop();
    if (m_dlgProgress.GetSafeHwnd() != nullptr && m_dlgProgress.IsWindowVisible())
        m_dlgProgress.DestroyWindow();
}

// ------------------------------------------------------------------ unread check

LRESULT CSMSList::OnSmsEventReady(WPARAM wParam, LPARAM lParam)
{
    SimLog(LOG_FUNC, L"CSMSList::OnSmsEventReady is called!", static_cast<long>(wParam), static_cast<long>(lParam));
    if (m_chState != L'F' || wParam > 1)
        return 0;
    if (CNetCardStatus::Instance().IsCardUnavailable()) {
        SimLog(LOG_TRACE, L"CSMSList::OnSmsEventReady -> the card is not available");
        return 0;
    }
    DWORD autoCheck = 1;
    // A setting that cannot be read counts as switched on.
    if (ReadMainSetDword(_T("AutoChkSMS"), autoCheck) <= 0)
        autoCheck = 1;
    if (autoCheck == 0)
        return 0;

    const BOOL nv = wParam == 1;
    // The state is taken before the question box opens. That box runs its own message loop, and a
    // second ready event, an import or an export arriving meanwhile finds the state not 'F' and
    // returns.
    m_chState = L'C';
    std::unique_ptr<CReadSMSStrategy> job(new (std::nothrow) CReadSMSStrategy(this, static_cast<DWORD>(wParam)));
    if (!job || !job->LoadMsgIndexes()) {
        m_chState = L'F';
        return 0;
    }
    if (ResMessageBox(BoxOwner(), nv ? QVIDS_SMS_NVHAVE_UNREAD : QVIDS_SMS_HAVE_UNREAD, QVIDS_CAPTION_PROMPT,
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        // A refusal frees the state first and then tells the page, the same notice that EndJob()
        // sends after a finished job.
        m_chState = L'F';
        job.reset();
        if (HWND page = PageWnd())
            ::PostMessage(page, WM_SMS_THREAD_EXIT, 0, 0);
        return 0;
    }
    m_chState = L'I';
    // The indexes are copied while the job is still ours. Once release() has handed it to
    // StartImportJob(), it belongs to the thread and must not be touched here.
    const std::vector<DWORD> indexes = job->GetUnreadIndexes();
    HWND main = MainWnd();
    if (!OpenImportProgress(nv ? QVIDS_SMS_CHECK_NV_UNREAD : QVIDS_SMS_CHECK_SIM_UNREAD,
                            main != nullptr ? CWnd::FromHandle(main) : this)) {
        job.reset();
        JobNotStarted();
        return 0;
    }
    StartImportJob(job.release(), indexes, TRUE);
    return 0;
}

LRESULT CSMSList::OnSIMUnreadSMS(WPARAM, LPARAM)
{
    SimLog(LOG_FUNC, L"CSMSList::OnSIMUnreadSMS is called!");
    // Only the question: no job runs for it, so the state stays as it is.
    return ResMessageBox(BoxOwner(), QVIDS_SMS_HAVE_UNREAD, QVIDS_CAPTION_PROMPT, MB_OKCANCEL | MB_ICONQUESTION) ==
                   IDOK
               ? IDOK
               : 0;
}

// ------------------------------------------------------------------ SIM import

LRESULT CSMSList::OnSimSMSImport(WPARAM, LPARAM)
{
    SimLog(LOG_FUNC, L"CSMSList::OnSimSMSImport is called!");
    if (m_chState != L'F')
        return 0;
    // The message list is loaded while the state is still 'F', so a failed load can return with
    // nothing to put back. The unread check differs: it sets 'C' first and has to reset it.
    std::unique_ptr<CImportSimSMS> job(new (std::nothrow) CImportSimSMS(this));
    if (!job || !job->LoadSimMsgList())
        return 0;
    m_chState = L'I';
    const std::vector<DWORD> indexes = job->GetIndexes();
    if (!OpenImportProgress(QVIDS_SMS_SIM_INPORTING, this)) {
        job.reset();
        JobNotStarted();
        return 0;
    }
    StartImportJob(job.release(), indexes, FALSE);
    return 0;
}

BOOL CSMSList::OpenImportProgress(LPCTSTR textId, CWnd* pCentreOn)
{
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    if (!m_dlgProgress.Create(CResMgr::Text(textId), nullptr)) {
        SimLog(LOG_ERROR, L"CSMSList -> the progress window could not be opened");
        return FALSE;
    }
    m_dlgProgress.CenterWindow(pCentreOn);
    return TRUE;
}

// The index list, the total and the refusal flag are set before the thread starts, so the worker's
// first OnImportIndexDone() already finds its index. Callers may ignore the result, because
// JobNotStarted() has by then informed the user and reset the state.
BOOL CSMSList::StartImportJob(CAbsProgressStrategy* pJob, const std::vector<DWORD>& indexes, BOOL bModuleBusy)
{
    // The receive road leaves these to the job from now on.
    m_ImportList = indexes;
    m_nJobTotal = static_cast<int>(indexes.size());
    m_bJobStoreRefused = FALSE;
    if (bModuleBusy)
        CNetCardStatus::Instance().SetSMSModuleBusy();
    // The thread takes the job, also when it cannot start.
    if (!m_ProgressThread.Start(this, &m_dlgProgress, pJob)) {
        JobNotStarted();
        return FALSE;
    }
    return TRUE;
}

// Common way out for imports and exports that fail before their worker runs. The log line comes
// first because it records m_chState, which is reset below. Everything is put back before the
// error box opens, since messages handled during that box may already start a new job.
void CSMSList::JobNotStarted()
{
    SimLog(LOG_ERROR, L"Create thread failed!", m_chState);
    m_ImportList.clear();
    CNetCardStatus::Instance().SetSMSModuleIdle();
    CloseJobWindows();
    m_chState = L'F';
    m_nJobTotal = 0;
    ResMessageBox(BoxOwner(), QVIDS_SMS_JOB_NOT_STARTED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
    // The page replays what waited for the list.
    if (HWND page = PageWnd())
        ::PostMessage(page, WM_SMS_THREAD_EXIT, 0, 0);
}

LRESULT CSMSList::OnSimSMSRecord(WPARAM wParam, LPARAM lParam)
{
    // The message block is owned from here on and freed on each return. The answer is 1 when the
    // message has been stored; each 0 means it has to stay on the device.
    std::unique_ptr<SSmsMsgType> msg(reinterpret_cast<SSmsMsgType*>(wParam));
    SimLog(LOG_FUNC, L"CSMSList::OnSimSMSRecord is called!", static_cast<long>(lParam));
    if (!msg)
        return 0;
    CSMSRecord record;
    if (!SetSMSRecord(*msg, record)) {
        // It stays on the device; the box waits until the worker has its answer.
        SimLog(LOG_ERROR, L"CSMSList::OnSimSMSRecord -> the message could not be converted", static_cast<long>(lParam));
        PostJobError(m_hWnd, QVIDS_CAPTION_ERROR, QVIDS_READ_SMS_ERRO);
        return 0;
    }
    if (SaveRecord(&record, 1) < 0) {
        SimLog(LOG_ERROR, L"CSMSList::OnSimSMSRecord -> not stored, left on the device", static_cast<long>(lParam));
        // A full folder or a broken database would fail for each further message too, so one job
        // shows this box once; StartImportJob() resets the flag. The text says "full" when the
        // record is for the inbox and that list has reached kFolderLimit, otherwise it reports the
        // database.
        if (!m_bJobStoreRefused) {
            m_bJobStoreRefused = TRUE;
            const BOOL full = record.GetBox() == DB_BOX_INBOX && m_listInbox.GetItemCount() >= kFolderLimit;
            PostJobError(m_hWnd, full ? QVIDS_CAPTION_PROMPT : QVIDS_CAPTION_ERROR,
                         full ? QVIDS_ERRO_PC_SMS_FULL : QVIDS_ERRO_DB);
        }
        return 0;
    }
    return 1;
}

// Takes one finished index off the list, after which IsInImportList() no longer claims it for the
// job. The answer is 0 when the index was not listed, for instance after the job has ended.
LRESULT CSMSList::OnImportIndexDone(WPARAM wParam, LPARAM)
{
    const auto at = std::find(m_ImportList.begin(), m_ImportList.end(), static_cast<DWORD>(wParam));
    if (at == m_ImportList.end())
        return 0;
    m_ImportList.erase(at);
    return 1;
}

// ------------------------------------------------------------------ SIM export

LRESULT CSMSList::OnSimSMSExport(WPARAM, LPARAM)
{
    SimLog(LOG_FUNC, L"CSMSList::OnSimSMSExport is called!");
    if (m_chState != L'F')
        return 0;
    if (m_chBox != DB_BOX_INBOX && m_chBox != DB_BOX_OUTBOX) {
        SimLog(LOG_TRACE, L"CSMSList::OnSimSMSExport -> only the inbox and the outbox go to the SIM", m_chBox);
        ResMessageBox(BoxOwner(), QVIDS_NOTIFY_ERRO_BOX, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return 0;
    }
    // The rows as selected now; the worker never reads the list itself.
    std::vector<long> ids = SelectedIDs(m_chBox == DB_BOX_INBOX ? m_listInbox : m_listOutbox);
    if (ids.empty()) {
        SimLog(LOG_INFO, L"CSMSList::OnSimSMSExport -> nothing selected");
        ResMessageBox(BoxOwner(), QVIDS_SMS_SELECT, QVIDS_CAPTION_PROMPT,
                      MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        return 0;
    }

    m_pTransferDlg = new (std::nothrow) CAddrProgressDlg;
    if (m_pTransferDlg == nullptr || !m_pTransferDlg->CreateModeless(this)) {
        SimLog(LOG_ERROR, L"CSMSList::OnSimSMSExport -> the progress window could not be opened");
        delete m_pTransferDlg;
        m_pTransferDlg = nullptr;
        ResMessageBox(BoxOwner(), QVIDS_ADRBK_ERROR_CRE_DLG, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return 0;
    }
    m_pTransferDlg->SetTextId(QVIDS_SMS_SIM_EXPORTING);

    m_chState = L'E';
    // Counted before the ids are moved into the thread's parameter, because the vector is not to
    // be relied on after that.
    m_nJobTotal = static_cast<int>(ids.size());
    auto* param = new (std::nothrow) SExportParam;
    HANDLE thread = nullptr;
    if (param != nullptr) {
        param->hList = m_hWnd;
        param->hProgress = m_pTransferDlg->GetSafeHwnd();
        param->ids = std::move(ids);
        thread = StartSmsJobThread(&SimSMSExportThread, param);
    }
    // A started thread owns the parameter and frees it. Without a thread it is still ours, and
    // JobNotStarted() closes the progress window opened above.
    if (thread == nullptr) {
        delete param;
        JobNotStarted();
        return 0;
    }
    ::CloseHandle(thread);
    return 0;
}

// The run stops at the first failure, so failed is 0 or 1 and the ids after it stay untried. With
// five ids and the third refused, the exit message carries 2 and 1, and JobSummary() works out 5 -
// 2 - 1 = 2 not tried.
DWORD WINAPI CSMSList::SimSMSExportThread(LPVOID pParam)
{
    std::unique_ptr<SExportParam> param(static_cast<SExportParam*>(pParam));
    if (!param)
        return 0;
    const HWND hList = param->hList;
    const uint32_t total = static_cast<uint32_t>(param->ids.size());
    uint32_t exported = 0;
    int failed = 0;
    for (long id : param->ids) {
        ExportStepRecord record = std::make_shared<CSMSRecord>();
        if (!record->SetSMSID(id) || !record->SetSMSNum(0)) {
            SimLog(LOG_ERROR, L"SimSMSExportThread -> the row has no usable id", id);
            PostJobError(hList, QVIDS_CAPTION_ERROR, QVIDS_ERRO_NO_DEF);
            failed = 1;
            break;
        }
        // A second shared pointer to the record travels on the heap, and OnSimSMSExportStep()
        // deletes it when it is done. The worker's own pointer keeps the record alive, and its
        // text is read after a non-zero answer, when the list has finished filling it.
        auto* step = new (std::nothrow) ExportStepRecord(record);
        LRESULT filled = 0;
        if (!SendOwnedBlock(hList, WM_SMS_EXPORT_STEP, step, 0, filled))
            filled = 0;
        if (filled == 0) {
            SimLog(LOG_ERROR, L"SimSMSExportThread -> the message could not be read from the database", id);
            PostJobError(hList, QVIDS_CAPTION_ERROR, QVIDS_ERRO_DB);
            failed = 1;
            break;
        }
        uint32_t err = 0;
        if (!WriteToSim(*record, err)) {
            SimLog(LOG_WARN, L"SimSMSExportThread -> the SIM did not take the message", id, static_cast<long>(err));
            PostJobError(hList, QVIDS_CAPTION_ERROR, QVIDS_SMS_ERRO_INSERT_SIM);
            failed = 1;
            break;
        }
        ++exported;
        // Whole percent, rounded down: 1 of 3 gives 33, 3 of 3 gives 100. The total cannot be 0
        // inside the loop.
        CAddrProgressDlg::PostPos(param->hProgress, static_cast<int>(exported * 100 / total));
    }
    ::PostMessage(hList, WM_SMS_THREAD_EXIT, static_cast<WPARAM>(exported), static_cast<LPARAM>(failed));
    // This is just the thread's exit code; the list learns the result from the message posted
    // above. That message goes out after any error text, so the list receives the reason first.
    return failed == 0 && exported == total ? 1 : 0;
}

LRESULT CSMSList::OnSimSMSExportStep(WPARAM wParam, LPARAM)
{
    std::unique_ptr<ExportStepRecord> step(reinterpret_cast<ExportStepRecord*>(wParam));
    if (!step || !*step)
        return 0;
    CSMSRecord& record = **step;
    return ReadPart0(record.GetSMSID(), record) ? 1 : 0;
}

// ------------------------------------------------------------------ end of a job

LRESULT CSMSList::OnJobError(WPARAM wParam, LPARAM lParam)
{
    LPCTSTR caption = reinterpret_cast<LPCTSTR>(wParam);
    LPCTSTR text = reinterpret_cast<LPCTSTR>(lParam);
    if (text == nullptr)
        return 0;
    const BOOL prompt = caption != nullptr && CString(caption) == QVIDS_CAPTION_PROMPT;
    // The box runs its own message loop, so further errors and the worker's exit message can
    // arrive while it is open. The counter covers nested boxes and makes OnSMSThreadExit() put the
    // result aside; the last box to close then ends the job.
    ++m_nJobBoxes;
    ResMessageBox(BoxOwner(), text, caption, MB_OK | (prompt ? MB_ICONINFORMATION : MB_ICONERROR) | MB_SETFOREGROUND);
    --m_nJobBoxes;
    // The summary comes after the reason.
    if (m_nJobBoxes == 0 && m_bExitPending) {
        // Cleared before EndJob(), whose summary box lets messages through again. An error box
        // closed during that time would otherwise end the job a second time.
        m_bExitPending = FALSE;
        EndJob(m_nPendingSucceeded, m_nPendingFailed);
    }
    return 1;
}

LRESULT CSMSList::OnSMSThreadExit(WPARAM wParam, LPARAM lParam)
{
    if (m_nJobBoxes > 0) {
        m_bExitPending = TRUE;
        m_nPendingSucceeded = static_cast<int>(wParam);
        m_nPendingFailed = static_cast<int>(lParam);
        return 0;
    }
    EndJob(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

CString CSMSList::JobSummary(int nSucceeded, int nFailed) const
{
    // What was neither done nor failed was not reached: a total of 10 with 6 done and 1 failed
    // leaves 3. The total and m_chState must still be those of the job, so EndJob() calls this
    // before it resets them.
    const int untried = std::max(0, m_nJobTotal - nSucceeded - nFailed);
    if (nSucceeded == 0 && nFailed == 0 && untried == 0) {
        SimLog(LOG_INFO, L"No sms InPort!");
        return CResMgr::Text(QVIDS_SMS_NONE_IN_SIM);
    }
    CString done;
    CString failed;
    if (m_chState == L'E') {
        done = CResMgr::Text(QVIDS_SMS_EXPORT_SUCCESS_NUM);
        failed = CResMgr::Text(QVIDS_SMS_EXPORT_FAILE_NUM);
    } else if (m_chState == L'I') {
        done = CResMgr::Text(QVIDS_SMS_INPORT_SUCCESS_NUM);
        failed = CResMgr::Text(QVIDS_SMS_INPORT_FAILE_NUM);
    }
    CString number;
    CString summary = done;
    number.Format(_T("%d"), nSucceeded);
    summary += number + _T("\n") + failed;
    number.Format(_T("%d"), nFailed);
    summary += number + _T("\n");
    if (untried > 0) {
        number.Format(_T("%d"), untried);
        summary += CResMgr::Text(QVIDS_SMS_NOT_TRIED_NUM) + number + _T("\n");
    }
    return summary;
}

// The summary box opens while the state is still taken, so no new job can start until the user has
// closed it. The thread is stopped before its window is destroyed, then the state becomes free,
// and the page is told last. A job still in state 'C' ends without a summary.
void CSMSList::EndJob(int nSucceeded, int nFailed)
{
    SimLog(LOG_FUNC, L"CSMSList::OnSMSThreadExit is called!", nSucceeded, nFailed);
    CNetCardStatus::Instance().SetSMSModuleIdle();
    m_ImportList.clear();
    if (m_chState != L'C')
        ::MessageBox(BoxOwner(), JobSummary(nSucceeded, nFailed), CResMgr::Text(QVIDS_CAPTION_PROMPT),
                     MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    m_ProgressThread.Stop();
    CloseJobWindows();
    m_chState = L'F';
    m_nJobTotal = 0;
    PostUnreadChanged();
    if (HWND page = PageWnd())
        ::PostMessage(page, WM_SMS_THREAD_EXIT, 0, 0);
}

// The import window belongs to a member, so just its window is destroyed. The export dialog lives
// on the heap and is deleted as well; its pointer is set to null because GetSimTransferProgress()
// tests it. With nothing open the call has no effect.
void CSMSList::CloseJobWindows()
{
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.DestroyWindow();
    if (m_pTransferDlg != nullptr) {
        if (m_pTransferDlg->GetSafeHwnd() != nullptr)
            m_pTransferDlg->DestroyWindow();
        delete m_pTransferDlg;
        m_pTransferDlg = nullptr;
    }
}
