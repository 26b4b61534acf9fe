/*
 * Turns the bytes a terminal sends into modem commands. AtLineEditor gathers bytes until CR and
 * gives out the trimmed line; ParseAtCommand maps such a line to one AtKind, with a rate or a
 * number where the kind has one. AtEscape watches a byte stream with nothing but a count of
 * consecutive '+'. The two Feed methods keep state between calls, so one object belongs to one
 * stream, while the parser keeps none.
 */
#include "AtCommand.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "Settings.h"

namespace hostapi {

namespace {

// Expects upper-cased text, since 'w', 'p' and 't' are not in the list. "*99#" passes; "123;"
// fails at the semicolon.
bool DialChars(const std::string& s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+' || c == ',' || c == 'W' || c == 'P' ||
               c == 'T';
    });
}

bool IsRate(int64_t r) {
    static const int64_t kRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
    return std::find(std::begin(kRates), std::end(kRates), r) != std::end(kRates);
}

}  // namespace

bool AtLineEditor::Feed(char c, std::string& line) {
    if (c == '\r') {
        line = Trim(m_line);
        m_line.clear();
        return true;
    }
    // LF is dropped so that a CR LF line end does not put a stray LF at the start of the next
    // line.
    if (c == '\n') {
    } else if (c == 8 || c == 127) {
        if (!m_line.empty()) m_line.pop_back();
    } else if (m_line.size() < 256) {
        m_line += c;
    }
    return false;
}

bool AtEscape::Feed(char c) {
    if (c != '+') {
        m_run = 0;
        return false;
    }
    if (++m_run < 3) return false;
    // The count starts again after a hit, so six '+' in a row report twice, at the third and the
    // sixth.
    m_run = 0;
    return true;
}

AtCommand ParseAtCommand(const std::string& line) {
    AtCommand out;
    std::string upper = line;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper.rfind("AT", 0) != 0) return out;  // not a command: ignored
    const std::string cmd = upper.substr(2);
    if (cmd == "E1") {
        out.kind = AtKind::EchoOn;
    } else if (cmd == "E0" || cmd == "Z" || cmd == "&F") {
        out.kind = AtKind::EchoOff;
    } else if (cmd.empty() || cmd.rfind("&D", 0) == 0 || cmd.rfind("&C", 0) == 0 || cmd.rfind("S0=", 0) == 0 ||
               cmd == "V1" || cmd == "Q0" || cmd.rfind("+CGDCONT=", 0) == 0) {
        out.kind = AtKind::Ok;
    } else if (cmd.rfind("+IPR=", 0) == 0) {
        int64_t rate = 0;
        // The rate is looked up as a 64-bit value before the cast, so a negative or oversized
        // number cannot wrap into a valid rate.
        if (ParseInt(cmd.substr(5), rate) && IsRate(rate)) {
            out.kind = AtKind::SetRate;
            out.rate = static_cast<uint32_t>(rate);
        } else {
            out.kind = AtKind::Error;
        }
    } else if (cmd == "+IPR?") {
        out.kind = AtKind::QueryRate;
    } else if (cmd == "I") {
        out.kind = AtKind::Info;
    } else if (cmd == "H" || cmd == "H0") {
        out.kind = AtKind::Hangup;
    } else if (cmd == "O" || cmd == "O0") {
        out.kind = AtKind::Online;
    } else if (cmd[0] == 'D') {
        // At most one leading T or P is dropped: "DT*99#" gives "*99#", while "DTP1" keeps "P1".
        std::string number = cmd.substr(1);
        if (!number.empty() && (number[0] == 'T' || number[0] == 'P')) number = number.substr(1);
        // Voice dials ("...;") are no data dial either.
        if (DialChars(number)) {
            out.kind = AtKind::Dial;
            out.number = number;
        } else {
            out.kind = AtKind::Error;
        }
    } else {
        out.kind = AtKind::Error;
    }
    return out;
}

}  // namespace hostapi
