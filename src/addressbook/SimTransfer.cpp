/*
 * Copies or moves contacts between the PC book and the SIM, one worker thread for each direction,
 * and wraps the device's entry list so that it is given back. Reading from the SIM turns each
 * entry into a contact and sends it to the page, which answers whether it was stored; only then
 * may a move delete the entry. Writing to the SIM makes one entry per phone number, so a contact
 * with three numbers takes three entries. Both workers own their job, report progress as they go,
 * and finish with a summary box followed by the done message.
 */
#include "addressbook/SimTransfer.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/AddrProgressDlg.h"
#include "addressbook/CsvCodec.h"
#include "addressbook/PbEntryCodec.h"
#include "framework/Messages.h"
#include "netapi/ApiFacade.h"
#include "netapi/ApiLoader.h"
#include "util/WriteLog.h"

#include <memory>

namespace {

constexpr UINT kPrompt = MB_OK | MB_ICONINFORMATION;
constexpr UINT kError = MB_OK | MB_ICONERROR;

void Log(WORD level, const CString& text, int line)
{
    WriteLog(LOG_MOD_CONTACTS, level, text, __FILE__, line);
}

void LogCode(WORD level, LPCTSTR what, uint32_t err, int line)
{
    CString text;
    text.Format(L"%s (error %u)", what, static_cast<unsigned>(err));
    Log(level, text, line);
}

void Box(HWND progress, LPCTSTR textId, LPCTSTR captionId, UINT type)
{
    CAddrProgressDlg::ShowBoxId(progress, textId, captionId, type);
}

// Sent rather than posted, so the worker goes on only after the page has handled it. Once a worker
// has its job, each way out must pass through here, since this is what enables the page again.
void Done(HWND page, BOOL resort)
{
    ::SendMessage(page, WM_TRANSFER_DONE, resort ? 1 : 0, 0);
}

// Any value other than 1 or 2 lands in the mobile field.
BOOL SetField(CAddressRecord* record, UINT field, LPCTSTR number)
{
    switch (field) {
    case 1: return record->SetNumberHome(number);
    case 2: return record->SetNumberOffice(number);
    default: return record->SetNumberMobile(number);
    }
}

}  // namespace

CPbEntryList::~CPbEntryList()
{
    Release();
}

// Refuses while a list is already out, because a second fetch would overwrite m_list and the first
// could no longer be released. m_out is set only on success, so a failed fetch leaves nothing to
// give back.
BOOL CPbEntryList::GetSim(uint32_t* err)
{
    if (m_out || ApiPBGetItemList == nullptr || !ApiPBGetItemList(&m_list, err))
        return FALSE;
    m_out = TRUE;
    return TRUE;
}

BOOL CPbEntryList::GetStore(BYTE store, uint32_t* err)
{
    if (m_out || ApiPBGetMemItemList == nullptr || !ApiPBGetMemItemList(store, &m_list, err))
        return FALSE;
    m_out = TRUE;
    return TRUE;
}

BOOL CPbEntryList::Release()
{
    if (!m_out)
        return TRUE;
    // Cleared before the device is asked, so a refused release is tried and logged once and not
    // again by the destructor.
    m_out = FALSE;
    uint32_t err = 0;
    if (ApiPBReleaseItemList != nullptr && ApiPBReleaseItemList(&m_list, &err))
        return TRUE;
    LogCode(LOG_ERROR, L"phonebook entry list not released", err, __LINE__);
    return FALSE;
}

// An unreadable or empty name is replaced by the default name, and that alone does not hold the
// entry on the SIM. A shortened name or an undecodable number does, because deleting the entry
// would then lose data.
SSimContact SimEntryToContact(const SPbItemType& item)
{
    SSimContact out;
    CString name;
    if (!PbDecodeName(item, name) || name.IsEmpty())
        CResMgr::Instance()->GetString(name, QVIDS_ADDR_DEFAULT_NAME);
    out.name = CsvTruncate(name, ADDRESS_NAME_MAX);
    if (out.name != name)
        out.keepOnSim = TRUE;
    if (!PbDecodeNumber(item, out.number))
        out.keepOnSim = TRUE;   // a number field the PC cannot read stays where it is
    return out;
}

void FillSimContact(const SSimContact& entry, UINT field, CAddressRecord* record, BOOL* keepOnSim)
{
    *keepOnSim = entry.keepOnSim;
    record->SetName(entry.name);
    // A name without a number is still a valid contact, and the flag stays as the entry had it.
    if (entry.number.IsEmpty())
        return;
    // Blanks and brackets, as a contacts file may hold them, are not part of the number.
    if (!SetField(record, field, CsvCleanNumber(entry.number)))
        *keepOnSim = TRUE;
}

DWORD WINAPI SimToPcThread(LPVOID param)
{
    // Takes ownership at once, so each return below frees the job.
    std::unique_ptr<SSimTransferJob> job(static_cast<SSimTransferJob*>(param));
    if (!job)
        return 0;
    const HWND progress = job->hProgress;
    CPbEntryList list;
    uint32_t err = 0;
    if (!list.GetSim(&err)) {
        LogCode(LOG_ERROR, L"SIM entry list not read", err, __LINE__);
        Box(progress, QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, kError);
        Done(job->hPage, FALSE);
        return 0;
    }
    const uint32_t count = list.Count();
    // The indices are read in the loop, so a null pointer has to end the work here even when the
    // count is not zero.
    if (count == 0 || list.Indices() == nullptr) {
        if (count == 0)
            Box(progress, QVIDS_ADRBK_NOITEM, QVIDS_CAPTION_PROMPT, kPrompt);
        else
            Log(LOG_ERROR, L"SIM entry list without indices", __LINE__);
        list.Release();
        Done(job->hPage, FALSE);
        return 0;
    }

    UINT field = 0;
    BOOL ask = TRUE;
    uint32_t added = 0;
    for (uint32_t i = 0; i < count; ++i) {
        CAddrProgressDlg::PostCount(progress, i + 1, count);
        const uint32_t index = list.Indices()[i];
        SPbItemType item{};
        if (!CApiFacade::Instance()->PBReadItem(index, &item, &err)) {
            LogCode(LOG_WARN, L"SIM entry not read", err, __LINE__);
            continue;
        }
        const SSimContact entry = SimEntryToContact(item);
        // Both the field and the ask flag can be changed by the question. Once ask is FALSE, later
        // entries reuse the last field without asking; a FALSE return ends the loop but still
        // leads to the summary and the release.
        if (ask && !CAddrProgressDlg::AskField(progress, entry.name, entry.number, &field, &ask))
            break;
        CAddressRecord record;
        BOOL keep = FALSE;
        FillSimContact(entry, field, &record, &keep);
        CString reply;
        // The send blocks until the page has answered, which is why the record and the reply can
        // live on this thread's stack. Posting would leave the page with dead pointers.
        const LRESULT result = ::SendMessage(job->hPage, WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&record),
                                             reinterpret_cast<LPARAM>(&reply));
        if (result == 1) {
            ++added;
            if (!job->bMove)
                continue;
            // The entry is deleted only after the page has reported success and only when the
            // contact holds all of it. A failed delete is just logged: the contact then exists on
            // both sides and still counts as added.
            if (keep)
                Log(LOG_INFO, L"SIM entry kept: the PC contact does not hold all of it", __LINE__);
            else if (!CApiFacade::Instance()->PBDeleteItem(index, &err))
                LogCode(LOG_WARN, L"SIM entry not deleted after its move", err, __LINE__);
            continue;
        }
        // Any answer but 1 ends the transfer. The page's own text is preferred, with the general
        // database error as the substitute; 2 shows it as a prompt, other values as an error.
        const LPCTSTR replyId = reply.IsEmpty() ? QVIDS_ADRBK_ERROR_DB : static_cast<LPCTSTR>(reply);
        if (result == 2)
            Box(progress, replyId, QVIDS_CAPTION_PROMPT, kPrompt);
        else
            Box(progress, replyId, QVIDS_CAPTION_ERROR, kError);
        break;
    }
    // The second number covers everything not added, including entries never reached. With 10
    // entries, one of the first five unreadable and the sixth refused, the box gets 4 and 6.
    CAddrProgressDlg::ShowBox(progress, ResMessageBoxContent(QVIDS_CAPTION_PROMPT, kPrompt, QVIDS_ADDR_SUCCESS_INFO,
                                                             {CResArg(added), CResArg(count - added)}));
    // Released here instead of being left to the destructor, so that a refusal can be shown to the
    // user and the list is back before the page is enabled.
    if (!list.Release())
        Box(progress, QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, kError);
    Done(job->hPage, TRUE);
    return 0;
}

DWORD WINAPI PcToSimThread(LPVOID param)
{
    std::unique_ptr<SSimTransferJob> job(static_cast<SSimTransferJob*>(param));
    if (!job)
        return 0;
    const HWND progress = job->hProgress;
    uint32_t capacity = 0, used = 0, nameMax = 0, err = 0;
    if (ApiPBGetAbility == nullptr || !ApiPBGetAbility(&capacity, &used, &nameMax, &err)) {
        LogCode(LOG_ERROR, L"SIM phonebook ability not read", err, __LINE__);
        Box(progress, QVIDS_ADRBK_ERROR_SIM, QVIDS_CAPTION_ERROR, kError);
        Done(job->hPage, FALSE);
        return 0;
    }
    const UINT selected = static_cast<UINT>(job->records.size());
    UINT ok = 0, failed = 0, numbers = 0, k = 0;
    BOOL truncated = FALSE, stop = FALSE;
    for (const CAddressRecord& record : job->records) {
        ++k;
        SPbItemType item{};
        // The name is encoded once per contact, and the same item is reused for each of its
        // numbers; only the number is encoded anew.
        PbEncodeName(record.GetName(), nameMax, &item, &truncated);
        for (LPCTSTR number : {record.GetNumberMobile(), record.GetNumberHome(), record.GetNumberOffice()}) {
            if (number[0] == 0)
                continue;
            ++numbers;
            // Once the SIM is full, numbers are still counted for the summary but neither written
            // nor added to failed. With five numbers and the SIM full at the third, the totals are
            // 5 numbers, 2 written, 1 failed.
            if (stop)
                continue;
            if (!PbEncodeNumber(number, &item)) {
                ++failed;
                continue;
            }
            uint32_t index = 0;
            if (CApiFacade::Instance()->PBInsertItem(RZ_STORE_SIM, &index, &item, &err)) {
                ++ok;
                continue;
            }
            ++failed;
            LogCode(LOG_WARN, L"SIM entry not written", err, __LINE__);
            // Only a full SIM stops the writing; after any other error the next number is still
            // tried.
            if (err == RZ_ERR_PB_FULL) {
                Box(progress, QVIDS_ADRBK_ERROR_SIM_FULL, QVIDS_CAPTION_PROMPT, kPrompt);
                stop = TRUE;
            }
        }
        CAddrProgressDlg::PostCount(progress, k, selected);
    }
    CString text;
    ResBoxContent box = ResMessageBoxContent(QVIDS_CAPTION_PROMPT, kPrompt, QVIDS_ADDR_SIMOUT_INFO,
                                             {CResArg(selected), CResArg(numbers), CResArg(ok)});
    if (truncated)
        box.text = CResMgr::Instance()->GetString(text, QVIDS_PROMPT_NAMETRUNC) + box.text;
    CString note;
    note.Format(L"contacts to the SIM: %u written, %u failed", ok, failed);
    Log(LOG_INFO, note, __LINE__);
    CAddrProgressDlg::ShowBox(progress, box);
    // The PC list has not changed, so no re-sort is asked for.
    Done(job->hPage, FALSE);
    return 0;
}
