/*
 * Holds one short message and moves it between the device's entry layout, the database and the
 * data-set windows. FromMessage decodes a device entry and fills the fields through the checking
 * setters; SaveToMessage writes them back, choosing the data encoding by codeType. Add, Modify,
 * Remove and Get pass the record to g_DBAPI and are reached through the operation proxies. A
 * setter that refuses a value logs it and leaves the field as it was.
 */
#include "database/SMSRecord.h"

#include "ResMgr/ResMgr.h"
#include "common/CfgInfo.h"
#include "common/CommonFunc.h"
#include "database/AddressRecord.h"
#include "database/DBAPI.h"
#include "database/DBLockGuard.h"
#include "sms/DBTime.h"
#include "util/TextConvert.h"
#include "util/UTStringA.h"
#include "util/WriteLog.h"

#include <cstring>
#include <string>

#define SMSLOG(level, text) WriteLog(DB_LOG_MODULE, (level), CString(text), __FILE__, __LINE__)

namespace {

CString NowText() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    CString out;
    return FormatDateTime(out, st);
}

// Upper case only: 'y', and the 0 of a fresh record, are refused.
bool YesNo(TCHAR ch) { return ch == L'Y' || ch == L'N'; }

// The longest start of text whose form in the locale's 8-bit character set
// has at most maxBytes bytes.
std::string AnsiPrefix(const CString& text, size_t maxBytes, bool* pCut) {
    std::string whole = CUTStringA(text).GetBuffer();
    *pCut = whole.size() > maxBytes;
    if (!*pCut) return whole;
    int keep = text.GetLength();
    std::string part;
    // Drops one unit of the text at a time and converts again, since cutting the converted bytes
    // could split a multi-byte character. Two double-byte characters with maxBytes 3 give 4 bytes,
    // then one character with 2 bytes, which is returned.
    do {
        --keep;
        part = CUTStringA(text.Left(keep)).GetBuffer();
    } while (keep > 0 && part.size() > maxBytes);
    return part;
}

}  // namespace

// SMSID 0, num -1 and the zero lock, read and del are values their setters refuse, so an unset
// field can be told from a set one.
CSMSRecord::CSMSRecord()
    : CAbsDataRecord(DATASET_SMS),
      lock(0),
      SMSID(0),
      num(-1),
      codeType(0),
      read(0),
      box(0),
      del(0),
      priority(SMS_BYTE_UNSET),
      privacy(SMS_BYTE_UNSET),
      msgtype(SMS_BYTE_UNSET) {
    dispTime[0] = name[0] = time[0] = 0;
}

CSMSRecord::CSMSRecord(const CSMSRecord& o) : CSMSRecord() { *this = o; }

// The copy constructor and Clone both end up here, so a new member must be copied here too or
// their copies lose it.
CSMSRecord& CSMSRecord::operator=(const CSMSRecord& o) {
    if (this == &o) return *this;
    CAbsDataRecord::operator=(o);
    lock = o.lock;
    std::memcpy(dispTime, o.dispTime, sizeof dispTime);
    SMSID = o.SMSID;
    num = o.num;
    std::memcpy(name, o.name, sizeof name);
    codeType = o.codeType;
    number = o.number;
    std::memcpy(time, o.time, sizeof time);
    read = o.read;
    box = o.box;
    del = o.del;
    priority = o.priority;
    privacy = o.privacy;
    msgtype = o.msgtype;
    content = o.content;
    return *this;
}

CSMSRecord::~CSMSRecord() = default;

// ------------------------------------------------------------------ setters

BOOL CSMSRecord::SetSMSID(long lID) {
    if (lID < 1 || lID > SMS_ID_MAX) {
        SMSLOG(LOG_ERROR, L"设置SMS ID 错误");
        return FALSE;
    }
    SMSID = lID;
    return TRUE;
}

BOOL CSMSRecord::SetSMSNum(long lNum) {
    if (lNum < 0) {
        SMSLOG(LOG_ERROR, L"SMS num 字段设置错误");
        return FALSE;
    }
    num = lNum;
    return TRUE;
}

BOOL CSMSRecord::SetContent(LPCTSTR lpszContent) {
    content = lpszContent;
    return TRUE;
}

CString CSMSRecord::SetContent(const CString& strContent) {
    content = strContent;
    return content;
}

void CSMSRecord::CopyContent(WCHAR* pBuffer, int nBytes) const {
    if (pBuffer == nullptr || nBytes < 2) return;
    std::memset(pBuffer, 0, static_cast<size_t>(nBytes));
    const std::u16string text = content.Utf16();
    // Two bytes are kept for the terminating zero and the rest is rounded down to whole UTF-16
    // units: nBytes 7 gives (7 - 2) / 2 * 2 = 4, so at most two units are copied and the cleared
    // buffer ends the text.
    const size_t room = static_cast<size_t>(nBytes - 2) / 2 * 2;
    size_t bytes = text.size() * 2;
    if (bytes > room) {
        WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"分配短信存储空间不足，被截短！"), __FILE__, __LINE__,
                 static_cast<long>(text.size()), nBytes);
        bytes = room;
    }
    std::memcpy(pBuffer, text.data(), bytes);
}

BOOL CSMSRecord::SetCodeType(TCHAR chCode) {
    if (chCode != DB_CODE_8BIT && chCode != DB_CODE_UCS2 && chCode != DB_CODE_GSM) {
        SMSLOG(LOG_ERROR, L"设置短信内容 编码方式错误");
        return FALSE;
    }
    codeType = chCode;
    return TRUE;
}

BOOL CSMSRecord::SetNumber(LPCTSTR lpszNumber) {
    number = lpszNumber;
    return TRUE;
}

BOOL CSMSRecord::SetName(LPCTSTR lpszName) {
    // A name that is too long is refused, not cut; the copy below gets one more unit for the
    // terminator.
    if (DBTextUnits(lpszName) > SMS_NAME_MAX) {
        SMSLOG(LOG_ERROR, L"设置短信 name 字段非法");
        return FALSE;
    }
    DBCopyText(name, SMS_NAME_MAX + 1, lpszName);
    return TRUE;
}

BOOL CSMSRecord::SetTime(LPCTSTR lpszTime) {
    // Codes 1 and 2 refuse the text. FromMessage runs the same check beforehand, so that a bad
    // stamp is replaced instead of failing the whole entry.
    switch (DBCheckTimeText(lpszTime)) {
        case 1: SMSLOG(LOG_ERROR, L"设置短信时间 长度错误"); return FALSE;
        case 2: SMSLOG(LOG_ERROR, L"设置短信时间 格式错误"); return FALSE;
        default: break;
    }
    DBCopyText(time, DB_TIME_TEXT_LEN + 1, lpszTime);
    return TRUE;
}

LPTSTR CSMSRecord::GetDispTime() { return DBDisplayTime(time, dispTime); }

BOOL CSMSRecord::SetRead(TCHAR ch) {
    if (!YesNo(ch)) {
        SMSLOG(LOG_ERROR, L"设置短信 read 字段错误");
        return FALSE;
    }
    read = ch;
    return TRUE;
}

BOOL CSMSRecord::SetBox(TCHAR ch) {
    if (ch != DB_BOX_INBOX && ch != DB_BOX_OUTBOX && ch != DB_BOX_DRAFT && ch != DB_BOX_REPORT) {
        SMSLOG(LOG_ERROR, L"设置短信 box 字段错误");
        return FALSE;
    }
    box = ch;
    return TRUE;
}

BOOL CSMSRecord::SetDel(TCHAR ch) {
    if (!YesNo(ch)) {
        SMSLOG(LOG_ERROR, L"设置短信 del 字段错误");
        return FALSE;
    }
    del = ch;
    return TRUE;
}

BOOL CSMSRecord::SetLock(TCHAR ch) {
    if (!YesNo(ch)) {
        SMSLOG(LOG_ERROR, L"设置短信 lock 字段错误");
        return FALSE;
    }
    lock = ch;
    return TRUE;
}

CString& CSMSRecord::GetDisplayName(CString& strOut) const {
    // The contact name wins over the number; FromMessage sets an empty name when no contact
    // matches, which brings up the number.
    CString text = name[0] != 0 ? CString(name) : number;
    if (IsCptMsg())
        CResMgr::Instance()->FormatString(strOut, QVIDS_SMSCPT_CONTENT, {text});
    else
        strOut = text;
    return strOut;
}

BOOL CSMSRecord::CheckValid() const {
    if (number.IsEmpty()) {
        SMSLOG(LOG_WARN, L"CSMSRecord::CheckValid -> phone number is empty.");
        return FALSE;
    }
    return TRUE;
}

// ------------------------------------------------------------------ device entry

BOOL CSMSRecord::IsPartIndexValid(const SSmsMsgType* pMsg) {
    return pMsg != nullptr && IsSmsPartHeadSound(pMsg->byPartIndex, pMsg->byTotalParts) ? TRUE : FALSE;
}

// Returns FALSE for a null or undecodable entry before changing the record. A later refusal by a
// setter leaves the fields set so far, while content still has its old text. SMSID is not set
// here.
BOOL CSMSRecord::FromMessage(const SSmsMsgType* pMsg) {
    if (pMsg == nullptr) return FALSE;

    // 1. The entry's fields, every length and text bounded by its field.
    SmsEntryFields entry;
    if (!DecodeSmsEntry(pMsg, sizeof *pMsg, static_cast<UINT>(CCfgInfo::Instance()->Get8BitCodePage()), &entry))
        return FALSE;
    // The notes are bit flags and several may be set at once; they are only logged, and the
    // decoded text is still used.
    if (entry.content.notes & SMS_NOTE_LENGTH_CUT)
        WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"device message data length beyond its field, cut"), __FILE__,
                 __LINE__, static_cast<long>(pMsg->dwDataLen));
    if (entry.content.notes & SMS_NOTE_CODING_UNKNOWN)
        WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"device message coding unknown, kept as 8-bit text"), __FILE__,
                 __LINE__, pMsg->byCoding);
    if (entry.content.notes & SMS_NOTE_GSM_STOPPED)
        WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"GSM text stopped at a code it cannot convert"), __FILE__,
                 __LINE__, static_cast<long>(entry.content.text.GetLength()));
    CString text = entry.content.text;
    const TCHAR code = entry.content.code;

    // 2. The part head.
    if (entry.hasPartHead) {
        CString head;
        CResMgr::Instance()->FormatString(head, QVIDS_SMS_CONTENT_HEAD, {entry.partIndex, entry.totalParts});
        // The head becomes part of the stored content, so SaveToMessage writes it back as ordinary
        // text.
        text = head + text;
    }

    // 3. The time; a stamp the text cannot show is replaced by the time now.
    CDBTime dbTime(entry.time);
    CString strTime = dbTime.m_szTime;
    if (DBCheckTimeText(strTime) != 0) {
        WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"device message time out of range, the time now is used: ") + strTime,
                 __FILE__, __LINE__, entry.time.wYear, entry.time.byMonth, entry.time.byDay);
        strTime = NowText();
    }

    // 4. Folder and read state.
    const TCHAR chBox = entry.box, chRead = entry.read;
    // Comes after the stamp check because stampNow overrides even a valid device time.
    if (entry.stampNow) strTime = NowText();

    // 5. The number, at most its field.
    const CString strNumber = entry.number;

    // 6. The name of the contact that owns the number.
    {
        CAddressRecord addr;
        int found = 0;
        try {
            // The guard's scope lies inside the try, so an engine exception releases the lock
            // before the handler runs. A failed lookup then counts as no match and the message is
            // still kept.
            CDBLockGuard guard(g_DBAPI);
            found = g_DBAPI.FindAddress(strNumber, &addr);
        } catch (const CDaoException&) {
            SMSLOG(LOG_WARN, L"contact lookup of a device message failed");
            found = 0;
        }
        // Without a match the name is set to empty, so a reused record does not keep the name of
        // an earlier message.
        if (found) {
            if (!SetName(addr.GetName())) SMSLOG(LOG_WARN, L"设置短信记录姓名错误");
        } else if (!SetName(L"")) {
            SMSLOG(LOG_WARN, L"设置短信记录姓名为空错误");
        }
    }

    // 7. The fields in order.
    if (!SetNumber(strNumber) || !SetRead(chRead) || !SetDel(L'N') || !SetLock(L'N') || !SetTime(strTime) ||
        !SetBox(chBox) || !SetSMSNum(0) || !SetCodeType(code) || !SetPriority(entry.priority) ||
        !SetPrivacy(entry.privacy) || !SetMsgType(entry.msgType)) {
        SMSLOG(LOG_WARN, L"短信设置错误");
        return FALSE;
    }
    SetContent(text);
    return TRUE;
}

// Returns FALSE for a null entry, and also when the text or number was shortened or could not be
// converted, though the entry is filled all the same. Part index and total are not written and
// keep the caller's values.
BOOL CSMSRecord::SaveToMessage(SSmsMsgType* pMsg) const {
    SMSLOG(LOG_FUNC, L"SaveToMessage() is called");
    if (pMsg == nullptr) return FALSE;
    BOOL bWhole = TRUE;

    pMsg->byMsgType = msgtype;
    // Only 'N' counts as unread, which gives status 2 in both the inbox and the report folder; any
    // other read value gives 1 and 0 there.
    switch (box) {
        case DB_BOX_INBOX:
            pMsg->byDirection = 0;
            pMsg->byStatus = read == L'N' ? 2 : 1;
            break;
        case DB_BOX_REPORT:
            pMsg->byDirection = 0;
            pMsg->byStatus = read == L'N' ? 2 : 0;
            break;
        case DB_BOX_OUTBOX:
            pMsg->byDirection = 1;
            pMsg->byStatus = 3;
            break;
        case DB_BOX_DRAFT:
            pMsg->byDirection = 1;
            pMsg->byStatus = 4;
            break;
        default: break;
    }

    switch (codeType) {
        case DB_CODE_UCS2: {
            std::u16string u = content.Utf16();
            size_t units = u.size();
            if (units * 2 > SMS_DATA_BYTES) {
                units = SMS_DATA_BYTES / 2;
                // Never keep half of a surrogate pair.
                if (u[units - 1] >= 0xD800 && u[units - 1] <= 0xDBFF) --units;
                WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"UCS-2 text longer than the device field, cut"), __FILE__,
                         __LINE__, static_cast<long>(u.size()), static_cast<long>(units));
                bWhole = FALSE;
            }
            std::memset(pMsg->abyData, 0, SMS_DATA_BYTES);
            for (size_t i = 0; i < units; ++i) {
                // High byte first: U+4E2D becomes 4E 2D. dwDataLen below counts bytes, so ten
                // units give 20.
                pMsg->abyData[2 * i] = static_cast<uint8_t>(u[i] >> 8);
                pMsg->abyData[2 * i + 1] = static_cast<uint8_t>(u[i] & 0xFF);
            }
            pMsg->byCoding = 1;
            pMsg->dwDataLen = static_cast<uint32_t>(units * 2);
            break;
        }
        case DB_CODE_8BIT: {
            bool cut = false;
            // The limit is one byte less than the field, so the copy of size() + 1 bytes takes the
            // terminating zero along and still fits; dwDataLen leaves that zero out.
            const std::string bytes = AnsiPrefix(content, SMS_DATA_BYTES - 1, &cut);
            if (cut) {
                WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"8-bit text longer than the device field, cut"), __FILE__,
                         __LINE__, static_cast<long>(bytes.size()));
                bWhole = FALSE;
            }
            std::memset(pMsg->abyData, 0, SMS_DATA_BYTES);
            std::memcpy(pMsg->abyData, bytes.c_str(), bytes.size() + 1);
            pMsg->byCoding = 3;
            pMsg->dwDataLen = static_cast<uint32_t>(bytes.size());
            break;
        }
        case DB_CODE_GSM: {
            std::u16string u = content.Utf16();
            DWORD produced = 0;
            // One part holds at most 160 characters and a terminator.
            constexpr size_t kGsmRoom = 161;
            const bool longer = u.size() > kGsmRoom;
            // A text of 200 units is cut to 161 before conversion, and longer remembers the cut,
            // so the result is FALSE even when the conversion succeeds. The length is passed in
            // bytes, here 161 * 2 = 322.
            if (longer) u.resize(kGsmRoom);
            const BOOL converted =
                UcsToGsm(u.c_str(), static_cast<DWORD>(u.size() * 2), pMsg->abyData, kGsmRoom, &produced);
            if (longer || !converted) {
                WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"text does not fit the GSM alphabet or one part"), __FILE__,
                         __LINE__, static_cast<long>(u.size()), static_cast<long>(produced));
                bWhole = FALSE;
            }
            pMsg->byCoding = 0;
            pMsg->dwDataLen = produced;
            break;
        }
        default: SMSLOG(LOG_ERROR, L"短信编码方式错误"); break;
    }

    // A time that cannot be converted is written as an all-zero stamp, so the caller's old bytes
    // do not remain.
    if (!CDBTime::ToSmsTime(CString(time), &pMsg->stTime, TRUE)) std::memset(&pMsg->stTime, 0, sizeof pMsg->stTime);
    pMsg->byPriority = priority;
    pMsg->byPrivacy = privacy;

    bool cut = false;
    const std::string strNumber = AnsiPrefix(number, SMS_NUMBER_BYTES - 1, &cut);
    if (cut) {
        WriteLog(DB_LOG_MODULE, LOG_WARN, CString(L"number longer than the device field, cut: ") + number, __FILE__,
                 __LINE__, number.GetLength());
        bWhole = FALSE;
    }
    // At most SMS_NUMBER_BYTES - 1 bytes are copied, without a terminator; clearing the field
    // first supplies the final zero.
    std::memset(pMsg->szNumber, 0, SMS_NUMBER_BYTES);
    std::memcpy(pMsg->szNumber, strNumber.c_str(), strNumber.size());
    return bWhole;
}

// ------------------------------------------------------------------ data operations

BOOL CSMSRecord::Add(IDataOp*) {
    WORD wErr = 0;
    // Only a result of exactly TRUE counts as success, so another nonzero value reports failure,
    // and wErr is dropped. The argument is ignored because the record is its own data.
    return g_DBAPI.InsertSMS(this, &wErr) == TRUE;
}

BOOL CSMSRecord::Modify(IDataOp*) {
    WORD wErr = 0;
    return g_DBAPI.UpdateSMS(this, &wErr) == TRUE;
}

BOOL CSMSRecord::Remove(IDataOp*) {
    WORD wErr = 0;
    return g_DBAPI.DelSMS(this, &wErr) == TRUE;
}

BOOL CSMSRecord::Get(IDataOp*) {
    WORD wErr = 0;
    return g_DBAPI.GetSMS(this, &wErr) == TRUE;
}

// The caller owns the new object; PostToObservers hands it to the observer window, or deletes it
// when posting fails.
CAbsDataRecord* CSMSRecord::Clone() const { return new CSMSRecord(*this); }
