// The storage manager's transfers: the selected messages of one side copied
// or moved to the store of the other side, on a thread of their own.
//
// The thread writes to the device stores itself and has the folder lists
// store and delete PC messages; rows and caches change on the user-interface
// thread (sent messages with a time limit), and the reason a transfer
// stopped is shown there once it is over. The first failure ends it; in a
// Move a message leaves its source only after the destination took it.
#include "sms/SmsManage.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "database/DBDefine.h"
#include "framework/Messages.h"
#include "netapi/ApiLoader.h"
#include "sms/SMSList.h"
#include "sms/SmsHandOver.h"
#include "sms/SmsRecordConvert.h"
#include "util/WriteLog.h"

#include <cwchar>
#include <memory>
#include <new>

namespace {

void TransferLog(WORD level, LPCTSTR text, long n1 = 0, long n2 = 0)
{
    WriteLog(LOG_MOD_SMS, level, CString(text), __FILE__, __LINE__, n1, n2);
}

// Everything the thread needs, gathered on the user-interface thread before the start, so that the
// thread reads no member of the dialog. TransmitData owns the block until the thread runs; from
// then on the thread does.
struct STransferParam {
    HWND hDlg = nullptr;
    HWND hSmsList = nullptr;
    int nSrcStore = 0;
    int nDstStore = 0;
    int nDstBox = 0;
    BOOL bSrcLeft = TRUE;
    BOOL bMove = FALSE;
    std::vector<std::pair<long, CSMSRecord>> selection;   // key, cached copy
};

// What the thread hands back at its end (WM_TRANSFER_DONE, wParam; the dialog frees it).
struct STransferResult {
    LPCTSTR text = nullptr;   // why it stopped; NULL: it did not, or the box was shown already
    LPCTSTR caption = QVIDS_CAPTION_ERROR;
    BOOL bLockedSkipped = FALSE;
};

// A device store's change the dialog's rows and cache follow (sent; the dialog frees it).
struct SStoreChange {
    int nStore = 0;
    BOOL bLeft = TRUE;
    long lKey = 0;
    // Filled for an added message only. A removal leaves it empty, because OnTransferRemoved uses
    // just the store, the side and the key.
    CSMSRecord record;
};

// The part head the PC put before the text of one part of a long message.
void StripPartHead(CSMSRecord& record)
{
    const CString content = record.GetContent();
    int part = 0;
    int total = 0;
    // Reads the two numbers and leaves the text alone unless 1 <= part <= total <= 255:
    // "(2/3)Hello" gives part 2 and total 3 and goes on, while "(5/3)Hello" returns here.
    if (std::swscanf(static_cast<LPCTSTR>(content), L"(%d/%d)", &part, &total) != 2 || part < 1 || total < part ||
        total > 255)
        return;
    CString head;
    // The numbers alone do not prove a head. It is built again from the resource format and cut
    // off only when the text starts with exactly that string.
    CResMgr::Instance()->FormatString(head, QVIDS_SMS_CONTENT_HEAD, {part, total});
    if (!head.IsEmpty() && content.Left(head.GetLength()) == head)
        record.SetContent(content.Mid(head.GetLength()));
}

}  // namespace

void CSmsManage::OnBtnToRight()
{
    StartTransferFrom(TRUE);
}

void CSmsManage::OnBtnToLeft()
{
    StartTransferFrom(FALSE);
}

void CSmsManage::StartTransferFrom(BOOL bLeft)
{
    // Brings the members bound to controls up to date before the selection is checked and
    // TransmitData reads the transfer mode.
    UpdateData(TRUE);
    if (GetList(bLeft, bLeft ? m_nLeftBox : m_nRightBox).GetSelectedCount() == 0) {
        ResMessageBox(m_hWnd, QVIDS_LIST_NO_ITEM_SELECTED, QVIDS_CAPTION_PROMPT,
                      MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        return;
    }
    // The side that holds the selection also gives the direction: a selection on the left goes to
    // the right, so bLeft serves as bToRight.
    if (!TransmitData(bLeft))
        TransferLog(LOG_WARN, L"CSmsManage -> the transfer did not start");
}

BOOL CSmsManage::TransmitData(BOOL bToRight)
{
    const BOOL srcLeft = bToRight;
    const int srcStore = srcLeft ? m_nLeftStore : m_nRightStore;
    const int srcBox = srcLeft ? m_nLeftBox : m_nRightBox;
    m_bToRight = bToRight;

    auto param = std::make_unique<STransferParam>();
    param->hDlg = m_hWnd;
    param->hSmsList = m_pSmsList != nullptr ? m_pSmsList->GetSafeHwnd() : nullptr;
    param->nSrcStore = srcStore;
    param->nDstStore = srcLeft ? m_nRightStore : m_nLeftStore;
    param->nDstBox = srcLeft ? m_nRightBox : m_nLeftBox;
    param->bSrcLeft = srcLeft;
    param->bMove = m_nTransferMode == 1;
    // A snapshot of the cached records of the selected rows, top to bottom.
    CListCtrlEx& list = GetList(srcLeft, srcBox);
    // GetNextSelectedItem moves pos on, which is why the loop has no step of its own. A row's item
    // data is its cache key. A row without a cached record is logged and left out, and the others
    // still go; with none left, the thread runs through an empty list and reports its end as
    // usual.
    for (intptr_t pos = list.GetFirstSelectedItemPosition(); pos != 0;) {
        const long key = static_cast<long>(list.GetItemData(list.GetNextSelectedItem(pos)));
        const CSMSRecord* cached = FindCached(srcStore, key);
        if (cached == nullptr) {
            TransferLog(LOG_ERROR, L"invalid sms id!", key);
            continue;
        }
        // Stored as a copy, because the thread changes the lock, the box and the text of its
        // records and must not reach into the cache.
        param->selection.emplace_back(key, *cached);
    }

    // Keeps the user from changing stores, boxes or the selection while the thread works from the
    // snapshot. OnTransferDone enables the window again, or the failure branch below.
    EnableWindow(FALSE);
    CreateProgress(param->bMove ? QVIDS_SMS_MOVING : QVIDS_SMS_COPYING);
    m_bTransferring = TRUE;
    // The block is only lent here. If no thread starts, param still owns it and frees it on
    // return.
    HANDLE thread = StartSmsJobThread(&TransferThread, param.get());
    if (thread == nullptr) {
        TransferLog(LOG_ERROR, L"Create thread failed!");
        m_bTransferring = FALSE;
        EnableWindow(TRUE);
        DestroyProgress();
        ResMessageBox(m_hWnd, QVIDS_SMS_JOB_NOT_STARTED, QVIDS_CAPTION_ERROR, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The thread may have freed the block already. release() just forgets the pointer and does not
    // touch what it points to.
    param.release();
    ::CloseHandle(thread);
    TransferLog(LOG_FUNC, L"CSmsManage -> transfer started");
    return TRUE;
}

DWORD WINAPI CSmsManage::TransferThread(LPVOID pParam)
{
    // Takes the block over, so each way out of the thread frees it, the selection included.
    std::unique_ptr<STransferParam> param(static_cast<STransferParam*>(pParam));
    if (!param)
        return 0;
    auto result = std::make_unique<STransferResult>();
    const HWND hDlg = param->hDlg;
    ::PostMessage(hDlg, WM_PROGRESS_RANGE, 0, static_cast<LPARAM>(param->selection.size()));
    const BOOL toDevice = param->nDstStore != SMS_STORE_PC;
    const BOOL sim = param->nDstStore == SMS_STORE_SIM;
    // Two letters serve all the boxes: BOX_OUTBOX gives the outbox letter, and any other index,
    // such as BOX_DRAFT (2), the inbox letter.
    const TCHAR dstLetter = param->nDstBox == BOX_OUTBOX ? DB_BOX_OUTBOX : DB_BOX_INBOX;

    // One message at a time: first stored in the destination, then, in a Move, deleted from the
    // source. A break ends the whole transfer, and messages handled before it stay where they are.
    // The records are bound by reference, so the changes below go into the thread's own copies.
    for (auto& [key, record] : param->selection) {
        // A locked PC message may be copied but not moved. This has to be tested before SetLock
        // below clears the mark. Skipping does not end the transfer; the flag makes OnTransferDone
        // mention it once, however many were skipped.
        if (param->nSrcStore == SMS_STORE_PC && param->bMove && record.GetLock() == L'Y') {
            result->bLockedSkipped = TRUE;
            continue;
        }
        record.SetLock(L'N');
        if (!record.SetBox(dstLetter)) {
            TransferLog(LOG_ERROR, L"smsRecord.SetBox() failed", key);
            result->text = QVIDS_ERRO_NO_DEF;
            break;
        }

        // Add.
        if (toDevice) {
            // A missing number is stored either as an empty text or as the DB_EMPTY_TEXT marker,
            // so both are tested.
            if (record.GetNumber().IsEmpty() || record.GetNumber() == DB_EMPTY_TEXT) {
                result->text = QVIDS_ERRO_NO_NUMBER;
                result->caption = QVIDS_CAPTION_PROMPT;
                TransferLog(LOG_WARN, L"AddRecord() failed: no number", key);
                break;
            }
            // Has to come before the conversion, or the head would be written to the device and
            // take room from the text, which could make a fitting message fail as too long.
            StripPartHead(record);
            SSmsMsgType msg{};
            if (!ConvertSMSRecord(record, msg)) {
                // Cut text is not written: a Move would lose the rest.
                result->text = QVIDS_SMS_TOO_LONG_FOR_STORE;
                TransferLog(LOG_WARN, L"AddRecord() failed: the message does not fit", key);
                break;
            }
            const BYTE store = sim ? RZ_STORE_SIM : RZ_STORE_NV;
            unsigned char ready = 0;
            uint32_t err = 0;
            // A missing library function, a failed call and a store that reports itself not ready
            // all count as not ready. The question is asked for each message, so a store that
            // drops out midway stops the transfer before the next write.
            if (!ApiSMSGetWMSStatusEx || !ApiSMSGetWMSStatusEx(store, &ready, &err) || ready == 0) {
                result->text = sim ? QVIDS_SIM_CARD_NOT_READY : QVIDS_NV_NOT_READY;
                result->caption = QVIDS_CAPTION_PROMPT;
                break;
            }
            uint32_t index = 0;
            if (!ApiSMSSaveMsgEx || !ApiSMSSaveMsgEx(store, &msg, &index, &err)) {
                // Only a full store is told as a prompt; every other error is shown as a failed
                // insertion. A full SIM, for example, gives QVIDS_PROMPT_SIM_SMS_FULL with the
                // prompt caption.
                const BOOL full = err == RZ_ERR_SMS_STORE_FULL;
                result->text = full ? (sim ? QVIDS_PROMPT_SIM_SMS_FULL : QVIDS_PROMPT_NV_SMS_FULL)
                                    : (sim ? QVIDS_SMS_ERRO_INSERT_SIM : QVIDS_SMS_ERRO_INSERT_NV);
                result->caption = full ? QVIDS_CAPTION_PROMPT : QVIDS_CAPTION_ERROR;
                TransferLog(LOG_WARN, L"AddRecord() failed", key, static_cast<long>(err));
                break;
            }
            // The message is on the device by now, so trouble with showing it is logged and does
            // not stop the transfer. The index the library returned becomes the key of the new row
            // and cache entry.
            auto* change = new (std::nothrow) SStoreChange;
            if (change != nullptr) {
                change->nStore = param->nDstStore;
                change->bLeft = !param->bSrcLeft;
                change->lKey = static_cast<long>(index);
                change->record = record;
            }
            LRESULT shown = 0;
            if (!SendOwnedBlock(hDlg, WM_SMS_MANAGE_ADDED, change, 0, shown))
                TransferLog(LOG_WARN, L"CSmsManage -> the new device message has no row", static_cast<long>(index));
        } else {
            // The number is cleared on a second copy only: in a Move from the PC, record itself is
            // sent with WM_LIST_DEL afterwards and must still name the source message.
            CSMSRecord copy(record);
            copy.SetSMSNum(0);
            copy.SetDel(L'N');
            LRESULT id = -1;
            // An undelivered message, an answer of 0 and an answer of -1 all mean that nothing was
            // saved. result->text stays NULL, so no second box follows at the end.
            if (!SendOwnedBlock(param->hSmsList, WM_SMS_SAVE, new (std::nothrow) CSMSRecord(copy), -1, id) || id == 0 ||
                id == -1) {
                // The folder lists said why (a full folder, the database).
                TransferLog(LOG_WARN, L"AddRecord() failed", key, static_cast<long>(id));
                break;
            }
        }

        // Delete from the source.
        if (param->bMove) {
            // Reached only once the destination has the message. If the deletion fails, the
            // message is therefore in both stores, which is what QVIDS_SMS_MOVE_NOT_DELETED
            // reports.
            BOOL deleted = FALSE;
            if (param->nSrcStore == SMS_STORE_PC) {
                // Here -1 alone is a refusal; unlike the answer to WM_SMS_SAVE, 0 counts as
                // success.
                LRESULT answer = -1;
                deleted = SendOwnedBlock(param->hSmsList, WM_LIST_DEL, new (std::nothrow) CSMSRecord(record), 1, answer) &&
                          answer != -1;
            } else {
                uint32_t err = 0;
                deleted = ApiSMSDeleteMsg != nullptr && ApiSMSDeleteMsg(static_cast<uint32_t>(key), &err);
                if (deleted) {
                    auto* change = new (std::nothrow) SStoreChange;
                    if (change != nullptr) {
                        change->nStore = param->nSrcStore;
                        change->bLeft = param->bSrcLeft;
                        change->lKey = key;
                    }
                    LRESULT shown = 0;
                    // The answer is not looked at: the message has left the device whether or not
                    // its row could be removed.
                    SendOwnedBlock(hDlg, WM_SMS_MANAGE_REMOVED, change, 0, shown);
                }
            }
            if (!deleted) {
                TransferLog(LOG_ERROR, L"DeleteRecord() failed", key);
                result->text = QVIDS_SMS_MOVE_NOT_DELETED;
                break;
            }
        }
        ::PostMessage(hDlg, WM_SMS_MANAGE_PROGRESS_STEP, 1, 0);
    }
    STransferResult* done = result.release();
    // Once posted, the result belongs to OnTransferDone. If the post fails, for instance because
    // the window is gone, nobody else will free it.
    if (!::PostMessage(hDlg, WM_TRANSFER_DONE, reinterpret_cast<WPARAM>(done), 0))
        delete done;
    return 1;
}

LRESULT CSmsManage::OnTransferAdded(WPARAM wParam, LPARAM)
{
    std::unique_ptr<SStoreChange> change(reinterpret_cast<SStoreChange*>(wParam));
    if (!change)
        return 0;
    AddToCache(change->nStore, change->lKey, change->record);
    // The cache takes the message in any case, the list only while that side shows the store the
    // message went to.
    if ((change->bLeft ? m_nLeftStore : m_nRightStore) == change->nStore)
        InsertRecordRow(change->bLeft, change->lKey, change->record);
    return 1;
}

LRESULT CSmsManage::OnTransferRemoved(WPARAM wParam, LPARAM)
{
    std::unique_ptr<SStoreChange> change(reinterpret_cast<SStoreChange*>(wParam));
    if (!change)
        return 0;
    // The change does not say which box held the row, so the key is tried in all five. Rows go
    // before the cached record, so that no row is left whose key the cache cannot find.
    if ((change->bLeft ? m_nLeftStore : m_nRightStore) == change->nStore)
        for (int box = 0; box < BOX_COUNT; ++box)
            DeleteRow(change->bLeft, box, change->lKey);
    DelSMSRecord(change->nStore, change->lKey);
    return 1;
}

LRESULT CSmsManage::OnProgressRange(WPARAM wParam, LPARAM lParam)
{
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

LRESULT CSmsManage::OnProgressPos(WPARAM wParam, LPARAM)
{
    // wParam is a step, not a position: three messages set the range 0 to 3, and each finished one
    // adds 1.
    if (m_dlgProgress.GetSafeHwnd() != nullptr)
        m_dlgProgress.OffsetPos(static_cast<int>(wParam));
    return 0;
}

LRESULT CSmsManage::OnTransferDone(WPARAM wParam, LPARAM)
{
    std::unique_ptr<STransferResult> result(reinterpret_cast<STransferResult*>(wParam));
    m_bTransferring = FALSE;
    // Sorts the destination's list once, after all its new rows are in. With m_bToRight TRUE the
    // first argument is FALSE, which picks the right side and its box.
    GetList(!m_bToRight ? TRUE : FALSE, m_bToRight ? m_nRightBox : m_nLeftBox).ReSort();
    // Comes before the progress window is destroyed, because a disabled window cannot take over
    // the activation.
    EnableWindow(TRUE);
    DestroyProgress();
    if (result && result->text != nullptr)
        ResMessageBox(m_hWnd, result->text, result->caption,
                      MB_OK | (result->caption == QVIDS_CAPTION_PROMPT ? MB_ICONINFORMATION : MB_ICONERROR));
    // Separate from the reason above, since one transfer can both skip locked messages and stop at
    // a failure.
    if (result && result->bLockedSkipped)
        ResMessageBox(m_hWnd, QVIDS_SMS_PROMPT_MOVELOCK, QVIDS_CAPTION_PROMPT,
                      MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 0;
}
