/*
 * Cuts the raw text of the control socket into lines, lines into words and hex text into bytes.
 * TakeControlLine removes what it returns from the caller's buffer, so it can be called until it
 * gives false; an unfinished tail stays for the next read.
 */
#include "ControlLine.h"

#include <cctype>

namespace hostapi {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool TakeControlLine(std::string& buffer, std::string& line) {
    const size_t nl = buffer.find('\n');
    if (nl == std::string::npos) return false;
    line = buffer.substr(0, nl);
    buffer.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::vector<std::string> ControlWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Blanks at the end of the line leave an empty span, which is not a word.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseHexBytes(const std::string& hex, std::vector<unsigned char>& out) {
    out.clear();
    if (hex.size() % 2) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            // No partial result is left behind. Empty text is valid and gives no bytes; "1f" gives
            // 1 * 16 + 15 = 31.
            out.clear();
            return false;
        }
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

}  // namespace hostapi
