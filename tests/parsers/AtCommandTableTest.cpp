// The virtual modem port's command mode and its control lines, from raw bytes.
#include "AtCommand.h"
#include "ControlLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hostapi::AtKind;

// Feeds raw strings to the AT command parser, the line editor, the escape detector and the
// control-line helpers, and compares what comes back with tables of expected results. The command
// table runs each row through ParseAtCommand on its own, while the editor and the detector keep
// state between Feed calls, so each check starts with a new object. The control-line tests cover
// taking complete lines out of a growing buffer, splitting a line into words, and turning hex text
// into bytes.
struct CommandCase {
    const char* line;
    AtKind kind;
    // Zero in every row but the SetRate ones, so a refused AT+IPR must not let a half-read rate
    // through.
    uint32_t rate;
    // The number without ATD and without the T or P after it, so ATDT*99# gives *99#. Empty for
    // every kind but Dial.
    const char* number;
};

class AtCommandTable : public ::testing::TestWithParam<CommandCase> {};

TEST_P(AtCommandTable, Parses) {
    const CommandCase& c = GetParam();
    const hostapi::AtCommand got = hostapi::ParseAtCommand(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.rate, c.rate) << c.line;
    EXPECT_EQ(got.number, c.number) << c.line;
}

// Letter case does not matter, and a rate may be decimal or hex: 0x1C200 is 65536 + 49152 + 512 =
// 115200. A rate of 12, a trailing letter and a number too big for 64 bits are all errors, not
// clipped values. Text that does not start with AT gives None, which is not the same as Error.
// Test names come from the row's index, so a row added in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Raw, AtCommandTable,
    ::testing::Values(CommandCase{"AT", AtKind::Ok, 0, ""}, CommandCase{"at&d2", AtKind::Ok, 0, ""},
                      CommandCase{"AT+CGDCONT=1,\"IP\",\"apn\"", AtKind::Ok, 0, ""},
                      CommandCase{"ATE1", AtKind::EchoOn, 0, ""}, CommandCase{"atz", AtKind::EchoOff, 0, ""},
                      CommandCase{"AT&F", AtKind::EchoOff, 0, ""},
                      CommandCase{"AT+IPR=115200", AtKind::SetRate, 115200, ""},
                      CommandCase{"AT+IPR=0x1C200", AtKind::SetRate, 115200, ""},
                      CommandCase{"AT+IPR=12", AtKind::Error, 0, ""},
                      CommandCase{"AT+IPR=115200x", AtKind::Error, 0, ""},
                      CommandCase{"AT+IPR=99999999999999999999", AtKind::Error, 0, ""},
                      CommandCase{"AT+IPR?", AtKind::QueryRate, 0, ""}, CommandCase{"ATI", AtKind::Info, 0, ""},
                      CommandCase{"ATH0", AtKind::Hangup, 0, ""}, CommandCase{"ato", AtKind::Online, 0, ""},
                      CommandCase{"ATDT*99#", AtKind::Dial, 0, "*99#"},
                      CommandCase{"atdp5550100", AtKind::Dial, 0, "5550100"},
                      CommandCase{"ATD5550100;", AtKind::Error, 0, ""}, CommandCase{"ATD", AtKind::Error, 0, ""},
                      CommandCase{"ATDT", AtKind::Error, 0, ""}, CommandCase{"ATX9", AtKind::Error, 0, ""},
                      CommandCase{"+++", AtKind::None, 0, ""}, CommandCase{"A", AtKind::None, 0, ""},
                      CommandCase{"", AtKind::None, 0, ""}),
    [](const ::testing::TestParamInfo<CommandCase>& i) { return "Case" + std::to_string(i.index); });

// Plays the bytes into one editor and collects a line each time Feed returns true. Bytes after the
// last line end stay in the editor and are lost with it.
std::vector<std::string> Typed(const std::string& bytes) {
    hostapi::AtLineEditor editor;
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes)
        if (editor.Feed(c, line)) lines.push_back(line);
    return lines;
}

TEST(AtLineEditorTable, Typing) {
    EXPECT_EQ(Typed("ATZ\r"), (std::vector<std::string>{"ATZ"}));
    // The first CR ends ATZ with its outer blanks gone, the LF after it makes no line of its own,
    // and the next CR ends an empty line, which is still reported.
    EXPECT_EQ(Typed("  ATZ \r\n\rATI"), (std::vector<std::string>{"ATZ", ""}));   // ATI not finished
    // Both backspace and DEL take back one character: ATDX, ATD, ATD5, ATD, ATD6. The literal is
    // split because \x7f would otherwise take the 6 in as another hex digit.
    EXPECT_EQ(Typed("ATDX\b5\x7f" "6\r"), (std::vector<std::string>{"ATD6"}));
    // Erasing on an empty line does nothing, and the typing that follows is not affected.
    EXPECT_EQ(Typed("\b\b\bAT\r"), (std::vector<std::string>{"AT"}));
    const std::vector<std::string> longLine = Typed(std::string(1000, 'A') + "\r");
    // Typing beyond the limit is dropped, not carried over into a second line. The size is
    // asserted first because the next check indexes the vector.
    ASSERT_EQ(longLine.size(), 1u);
    EXPECT_EQ(longLine[0].size(), 256u);
}

TEST(AtEscapeTable, ThreePlusInARow) {
    // The count starts again after each hit, so six pluses give two escapes and five give one. Any
    // other byte resets it: in "++a+" the last plus is only the first of a new run.
    const std::pair<const char*, int> cases[] = {
        {"+++", 1}, {"++", 0}, {"++a+", 0}, {"++++++", 2}, {"+++++", 1}, {"data+++more", 1}, {"", 0},
    };
    for (auto [bytes, escapes] : cases) {
        // One detector for each row. A shared one would carry the two pluses of "++" into "++a+"
        // and report an escape there.
        hostapi::AtEscape escape;
        int got = 0;
        for (const char* p = bytes; *p; ++p) got += escape.Feed(*p) ? 1 : 0;
        EXPECT_EQ(got, escapes) << bytes;
    }
}

// ------------------------------------------------------------------ control lines

TEST(ControlLineTable, Lines) {
    // LF ends a line and a CR before it is removed; the LF that follows at once gives an empty
    // line. The last piece has no LF, so TakeControlLine returns false there and ends the loop.
    std::string buffer = "sms in 1 Hi\r\n\ncall in 2\nport st";
    std::vector<std::string> lines;
    std::string line;
    while (hostapi::TakeControlLine(buffer, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"sms in 1 Hi", "", "call in 2"}));
    // The unfinished tail must stay in the buffer, so that bytes read later can complete it.
    EXPECT_EQ(buffer, "port st");
}

TEST(ControlLineTable, Words) {
    using W = std::vector<std::string>;
    // Runs of blanks, tabs and \v count as one separator, and blanks at either end make no empty
    // words.
    EXPECT_EQ(hostapi::ControlWords("  sms\tin  5550100 Hello\v there "), (W{"sms", "in", "5550100", "Hello", "there"}));
    EXPECT_EQ(hostapi::ControlWords(""), W{});
    EXPECT_EQ(hostapi::ControlWords(" \t "), W{});
    // A NUL is part of a word, not a separator. The length 5 is given because a string built from
    // the bare literal would end at the NUL.
    EXPECT_EQ(hostapi::ControlWords(std::string("a\0b c", 5)), (W{std::string("a\0b", 3), "c"}));
}

TEST(ControlLineTable, HexBytes) {
    // Two digits make one byte, in either letter case. Empty text is valid and means no bytes.
    const std::pair<const char*, std::vector<unsigned char>> good[] = {
        {"", {}}, {"00", {0}}, {"0aFf", {0x0A, 0xFF}}, {"7f80", {0x7F, 0x80}}};
    for (auto& [hex, bytes] : good) {
        // Starts with a stray byte, so the test fails if the parser appends to the old contents
        // instead of replacing them.
        std::vector<unsigned char> out{9};
        EXPECT_TRUE(hostapi::ParseHexBytes(hex, out)) << hex;
        EXPECT_EQ(out, bytes) << hex;
    }
    // Signs, a leading blank and a 0x prefix, which the C number routines would take, are refused
    // here, and so is an odd count of digits.
    for (const char* hex : {"0", "zz", "0x", "+1", "-1", " 1", "1g", "abc"}) {
        std::vector<unsigned char> out;
        EXPECT_FALSE(hostapi::ParseHexBytes(hex, out)) << hex;
        // "abc" starts with the good pair ab, yet nothing of it may be left in the output after a
        // failure.
        EXPECT_TRUE(out.empty()) << hex;
    }
}

}  // namespace
