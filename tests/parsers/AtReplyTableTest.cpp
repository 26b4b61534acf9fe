// The dialler's reading of the modem port and the phonebook entry, from raw text.
#include "AtReply.h"
#include "Phonebook.h"

#include <win/profiletext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Covers how the dialler reads modem replies and how a phonebook entry is filled from text.
// Replies are taken one by one from a byte buffer, their words are mapped to RAS error codes, and
// the buffers are held to a fixed size when no line end arrives. The phonebook tests check
// addresses and entry names alone, then run a whole INI text through the profile parser into a
// RASENTRY.
struct ReplyCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> replies;
    // What must still be in the buffer once no complete reply is left.
    std::string rest;
};

class AtReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(AtReplyTable, Lines) {
    const ReplyCase& c = GetParam();
    // A copy, because TakeReply removes what it has read and the row itself is const.
    std::string buffer = c.bytes, reply;
    std::vector<std::string> got;
    while (ras::TakeReply(buffer, "ATD123", reply)) got.push_back(reply);
    EXPECT_EQ(got, c.replies) << c.what;
    EXPECT_EQ(buffer, c.rest) << c.what;
}

// In the echo row the line ATD123 equals the command handed to TakeReply and is skipped, the blank
// line after it gives no reply, and only the CONNECT line comes out. CR and LF each end a line on
// their own. The NUL row passes explicit lengths, 4 bytes in and 3 out, because the literal would
// otherwise end after the A.
INSTANTIATE_TEST_SUITE_P(
    Raw, AtReplyTable,
    ::testing::Values(ReplyCase{"framed result", "\r\nOK\r\n", {"OK"}, ""},
                      ReplyCase{"echo skipped", "ATD123\r\r\nCONNECT 115200\r\n", {"CONNECT 115200"}, ""},
                      ReplyCase{"LF only and CR only", "BUSY\nNO ANSWER\r", {"BUSY", "NO ANSWER"}, ""},
                      ReplyCase{"unfinished line stays", "OK\r\nNO CARR", {"OK"}, "NO CARR"},
                      ReplyCase{"only line ends", "\r\n\r\n\n", {}, ""},
                      ReplyCase{"NUL and high bytes are text", std::string("A\0\xFF\r", 4), {std::string("A\0\xFF", 3)},
                                ""}),
    [](const ::testing::TestParamInfo<ReplyCase>& i) { return "Case" + std::to_string(i.index); });

TEST(AtReplyDial, ResultWords) {
    // The words must match exactly: lower case or a leading blank turns a known result into
    // ERROR_FROM_DEVICE, and so does OK, which is no answer to a dial. CONNECT may be followed by
    // a rate, and both spellings of the dial tone result give the same code.
    const std::pair<const char*, DWORD> cases[] = {
        {"CONNECT", 0},           {"CONNECT 115200", 0}, {"BUSY", ERROR_LINE_BUSY},
        {"NO ANSWER", ERROR_NO_ANSWER}, {"NO CARRIER", ERROR_NO_CARRIER}, {"NO DIALTONE", ERROR_NO_DIALTONE},
        {"NO DIAL TONE", ERROR_NO_DIALTONE}, {"ERROR", ERROR_FROM_DEVICE}, {"connect", ERROR_FROM_DEVICE},
        {"OK", ERROR_FROM_DEVICE}, {" BUSY", ERROR_FROM_DEVICE},
    };
    for (auto [reply, error] : cases) EXPECT_EQ(ras::DialReplyError(reply), error) << reply;
}

TEST(AtReplyBuffers, LongRunsWithoutLineEndStayBounded) {
    // Every byte is the same, so this pins the size that is left but not which end of the buffer
    // is kept.
    std::string buffer(5000, 'x');
    ras::BoundReplyBuffer(buffer);
    EXPECT_EQ(buffer.size(), 1024u);
    std::string pending;
    const std::string junk(100, '~');
    // SeesNoCarrier keeps the end of earlier reads in pending, which the caller must pass again
    // with the next read. With 100 bytes of junk it has to drop some of them to stay within 64.
    EXPECT_FALSE(ras::SeesNoCarrier(pending, junk.data(), junk.size()));
    EXPECT_LE(pending.size(), 64u);
    // The words split across reads, after a long run.
    EXPECT_FALSE(ras::SeesNoCarrier(pending, "\r\nNO CA", 7));
    // Neither read holds the words by itself; they only match because "NO CA" was kept in pending.
    // A pending buffer that was emptied after each read would miss the hang-up.
    EXPECT_TRUE(ras::SeesNoCarrier(pending, "RRIER\r\n", 7));
}

// ------------------------------------------------------------------ phonebook

struct AddressCase {
    const wchar_t* text;
    RASIPADDR addr;
};

TEST(PhonebookTable, Addresses) {
    const AddressCase cases[] = {
        {L"10.0.0.1", {10, 0, 0, 1}},      {L"255.255.255.255", {255, 255, 255, 255}},
        {L"256.1.1.1", {0, 0, 0, 0}},      {L"1.2.3.999", {0, 0, 0, 0}},
        {L"1.2.3", {0, 0, 0, 0}},          {L"", {0, 0, 0, 0}},
        {L"a.b.c.d", {0, 0, 0, 0}},        {L"4294967297.0.0.1", {0, 0, 0, 0}},
        {L"-1.0.0.1", {0, 0, 0, 0}},       {L" 1.2.3.4 ", {1, 2, 3, 4}},
        {L"001.002.003.004", {1, 2, 3, 4}}, {L"1..2.3", {0, 0, 0, 0}},
    };
    for (const AddressCase& c : cases) {
        const RASIPADDR got = ras::ParseIpAddress(c.text);
        // RASIPADDR is a plain struct without operator==, so the four parts are compared one by
        // one.
        EXPECT_TRUE(got.a == c.addr.a && got.b == c.addr.b && got.c == c.addr.c && got.d == c.addr.d) << c.text;
    }
}

TEST(PhonebookTable, EntryNames) {
    // Blanks inside a name are fine, but a name of blanks only, a leading dot, brackets, a slash
    // or a control character is refused. The long row holds nothing but digits, so only its length
    // can rule it out.
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"KESTRO", true}, {L"My link 2", true}, {L"", false},     {L"   ", false}, {L".hidden", false},
        {L"a[b]", false},  {L"a/b", false},      {L"tab\there", false},
        {L"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
         L"0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
         L"01234567890123456789012345678901234567890123456789012345678",
         false},
    };
    for (auto [name, valid] : cases) EXPECT_EQ(ras::IsValidEntryName(name), valid) << name;
}

TEST(PhonebookTable, EntryFromRawFile) {
    // Mixes good values with ones that must be clipped or dropped: a DNS address out of range, a
    // framing value of 40 bits and a device name of 300 characters.
    const nkdm::ProfileText file = nkdm::ProfileText::Parse(
        "[KESTRO]\nType=0x00000001\nOptions=16\nPhoneNumber=*99#\nIpAddress=10.0.0.1\nIpDnsAddress=999.1.1.1\n"
        "Framing=0xFFFFFFFFFF\nDevice=" + std::string(300, 'D') + "\n");
    // Zeroed first, so a field that the reader does not write is 0 and not stack garbage.
    RASENTRY e{};
    ras::ReadPhonebookEntry(
        [&](LPCTSTR key) {
            std::wstring v;
            // The result is not looked at: v stays empty when the key is missing, so the reader
            // sees a missing key as an empty text.
            file.Value(L"KESTRO", key, v);
            return CString(v.c_str());
        },
        &e);
    // Numbers may be hex, as here, or decimal, as Options is.
    EXPECT_EQ(e.dwType, 1u);
    EXPECT_EQ(e.dwfOptions, 16u);
    EXPECT_STREQ(e.szLocalPhoneNumber, L"*99#");
    EXPECT_EQ(e.ipaddr.a, 10);
    EXPECT_EQ(e.ipaddr.d, 1);
    EXPECT_EQ(e.ipaddrDns.a, 0);                       // out of range: no address
    EXPECT_EQ(e.dwFramingProtocol, 0xFFFFFFFFu);       // too large: the largest
    // The array has one place more than RAS_MaxDeviceName, for the terminator. The length found
    // here shows that the name was cut and still ends inside the field.
    EXPECT_EQ(std::wcslen(e.szDeviceName), static_cast<size_t>(RAS_MaxDeviceName));
    EXPECT_EQ(e.dwCountryID, 0u);                      // missing
}

}  // namespace
