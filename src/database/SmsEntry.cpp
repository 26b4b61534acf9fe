/*
 * Turns one raw device message entry into the fields the PC's message record needs. DecodeSmsEntry
 * works on its own copy, caps the data length and lets DecodeSmsContent convert the text by its
 * coding byte. Message type, direction, status and time then settle the box, the read flag and the
 * stamping.
 */
#include "database/SmsEntry.h"

#include "util/TextConvert.h"

#include <cstring>
#include <string>

namespace {

constexpr size_t kDataBytes = sizeof(SSmsMsgType::abyData);
constexpr size_t kNumberBytes = sizeof(SSmsMsgType::szNumber);

bool NoTime(const SSmsTimeType& t) {
    return t.wYear == 0 && t.byMonth == 0 && t.byDay == 0 && t.byHour == 0 && t.byMinute == 0 && t.bySecond == 0;
}

}  // namespace

SmsContent DecodeSmsContent(const BYTE* data, size_t length, BYTE coding, UINT codePage) {
    SmsContent out;
    if (data == nullptr) length = 0;
    // The note is set before coding is overwritten; a coding of 7 is noted, then read as 3.
    if (coding > 3) {
        out.notes |= SMS_NOTE_CODING_UNKNOWN;
        coding = 3;
    }
    switch (coding) {
        case 1: {
            const size_t units = length / 2;
            // The high byte comes first: 0x4E then 0x2D gives 0x4E2D. A length of 5 gives two
            // units.
            std::u16string u(units, u'\0');
            for (size_t i = 0; i < units; ++i)
                u[i] = static_cast<char16_t>((data[2 * i] << 8) | data[2 * i + 1]);
            out.text = CString(u.c_str());
            out.code = DB_CODE_UCS2;
            break;
        }
        case 0: {
            // One character at most per byte, and a terminator.
            std::u16string buf(length + 1, u'\0');
            DWORD produced = 0;
            if (length > 0 &&
                !GsmToUcs(data, static_cast<DWORD>(length), buf.data(), static_cast<DWORD>(buf.size() * 2), &produced))
                out.notes |= SMS_NOTE_GSM_STOPPED;
            // produced counts bytes, two for each UTF-16 unit, so 14 means 7 characters.
            out.text = CString(buf.c_str(), static_cast<int>(produced / 2));
            out.code = DB_CODE_GSM;
            break;
        }
        case 2: {
            TCHAR buf[256] = {};
            MultiByteToWideNoNul(data, static_cast<int>(length), buf, 256, codePage);
            out.text = buf;
            out.code = DB_CODE_8BIT;
            break;
        }
        default: {
            const char* bytes = reinterpret_cast<const char*>(data);
            // The data may lack a NUL, so strnlen stops at length; the length test also keeps null
            // data away from it.
            out.text = length > 0 ? CString(bytes, static_cast<int>(strnlen(bytes, length))) : CString();
            out.code = DB_CODE_8BIT;
            break;
        }
    }
    return out;
}

BOOL DecodeSmsEntry(const void* bytes, size_t size, UINT codePage, SmsEntryFields* out) {
    if (bytes == nullptr || out == nullptr || size != sizeof(SSmsMsgType)) return FALSE;
    SSmsMsgType msg;
    std::memcpy(&msg, bytes, sizeof msg);
    SmsEntryFields f;

    size_t dataLen = msg.dwDataLen;
    unsigned cut = 0;
    if (dataLen > kDataBytes) {
        dataLen = kDataBytes;
        cut = SMS_NOTE_LENGTH_CUT;
    }
    f.content = DecodeSmsContent(msg.abyData, dataLen, msg.byCoding, codePage);
    f.content.notes |= cut;

    f.hasPartHead = IsSmsPartHeadSound(msg.byPartIndex, msg.byTotalParts) ? TRUE : FALSE;
    f.partIndex = msg.byPartIndex;
    f.totalParts = msg.byTotalParts;
    f.time = msg.stTime;

    // Type 1 is tested first, so a report goes to its own box whatever its direction.
    if (msg.byMsgType == 1) {
        f.box = DB_BOX_REPORT;
        f.read = msg.byStatus == 2 ? L'N' : L'Y';
    } else if (msg.byDirection == 0) {
        f.box = DB_BOX_INBOX;
        f.read = msg.byStatus == 2 ? L'N' : L'Y';
    } else {
        const bool noTime = NoTime(msg.stTime);
        // The outbox takes only messages with a time and a status other than 4; status 3 without a
        // time gives a draft.
        f.box = (msg.byStatus == 4 || noTime) ? DB_BOX_DRAFT : DB_BOX_OUTBOX;
        f.read = L'Y';
        f.stampNow = noTime ? TRUE : FALSE;
    }

    // A number that fills the whole field has no terminator, hence the bounded length.
    f.number = CString(msg.szNumber, static_cast<int>(strnlen(msg.szNumber, kNumberBytes)));
    f.priority = msg.byPriority;
    f.privacy = msg.byPrivacy;
    f.msgType = msg.byMsgType;
    *out = f;
    return TRUE;
}
