/*
 * Reads an INI-style text file into one flat map of strings and converts the values only when they
 * are asked for. Set and Get build the same lower-case "section/key" name, so lookups ignore case,
 * and the typed getters all go through Get. The text helpers above the class methods are also used
 * on control commands.
 */
#include "Settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace hostapi {

// Text made up only of white space gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Drops empty parts: "a; ;b" split at ';' gives "a" and "b".
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t pos = s.find(sep, start);
        if (pos == std::string::npos) pos = s.size();
        std::string part = Trim(s.substr(start, pos - start));
        if (!part.empty()) out.push_back(part);
        start = pos + 1;
    }
    return out;
}

// Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. Trailing text as in "12ms" fails and
// leaves out untouched.
bool ParseInt(const std::string& s, int64_t& out) {
    std::string t = Trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 0);
    if (end == nullptr || *end != '\0') return false;
    out = v;
    return true;
}

// Adds to the values already held; a repeated key takes the later value. Lines without '=' are
// skipped.
bool Settings::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line, section;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            section = Trim(t.substr(1, t.size() - 2));
            continue;
        }
        // Only the first '=' separates, so "a=b=c" stores "b=c" under "a".
        size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        Set(section, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
    }
    return true;
}

void Settings::Set(const std::string& section, const std::string& key, const std::string& value) {
    m_values[Lower(section) + "/" + Lower(key)] = value;
}

std::string Settings::Get(const std::string& section, const std::string& key, const std::string& def) const {
    auto it = m_values.find(Lower(section) + "/" + Lower(key));
    return it == m_values.end() ? def : it->second;
}

// A missing key reads as "", which does not parse, so missing and malformed values both give def.
int64_t Settings::GetInt(const std::string& section, const std::string& key, int64_t def) const {
    int64_t v;
    return ParseInt(Get(section, key, ""), v) ? v : def;
}

double Settings::GetDouble(const std::string& section, const std::string& key, double def) const {
    std::string s = Get(section, key, "");
    if (s.empty()) return def;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return (end && *end == '\0') ? v : def;
}

// The default applies only to a missing key; one present with an empty value gives an empty list.
std::vector<std::string> Settings::GetList(const std::string& section, const std::string& key,
                                           const std::string& def) const {
    return Split(Get(section, key, def), ';');
}

}  // namespace hostapi
