// The INI parse: bytes to lines, sections and keys, and back.
#include <win/profiletext.h>
#include <win/cstring.h>

#include <algorithm>
#include <cwctype>

#include "internal.h"
#include "profiledoc.h"

namespace nkdm::profile {

using nkdm::internal::Utf8ToWideEscaped;
using nkdm::internal::WideToUtf8Escaped;

// Turns INI bytes into lines with an index of sections and keys, answers queries on that index,
// and turns the lines back into bytes. Parse detects the encoding, splits the text and calls
// Index; LookUp and the ProfileText queries find a section by its folded name and then reach its
// lines by number. The lines are the real content and the index is derived from them, so code that
// edits lines must run Index before it searches again. Where a section name repeats, lookups use
// its first section.
const wchar_t kBlanks[] = L" \t";

std::wstring Trim(const std::wstring& s) {
    size_t a = s.find_first_not_of(kBlanks);
    if (a == std::wstring::npos) return L"";
    size_t b = s.find_last_not_of(kBlanks);
    return s.substr(a, b - a + 1);
}

// Goes one character at a time through towlower, which follows the C locale; both sides of a
// comparison must be folded here.
std::wstring Fold(const std::wstring& s) {
    std::wstring r(s);
    for (auto& c : r) c = static_cast<wchar_t>(towlower(c));
    return r;
}

// Expects trimmed text: with leading blanks, a header or comment would count as a key line.
Kind Classify(const std::wstring& t) {
    if (t.empty()) return Kind::Blank;
    if (t[0] == L';') return Kind::Comment;
    if (t[0] == L'[') return Kind::Header;
    return Kind::KeyLine;
}

namespace {

// The name ends at the first "]": "[ Main ] x" gives "Main". Without one, the rest of the line is
// the name.
std::wstring HeaderName(const std::wstring& t) {
    size_t close = t.find(L']');
    return Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
}

}  // namespace

void SplitKey(const std::wstring& t, std::wstring& key, std::wstring& value, bool& hasEq) {
    // The first "=" splits, so "a = b=c" gives "a" and "b=c". Without one the whole text is the
    // key.
    size_t eq = t.find(L'=');
    hasEq = eq != std::wstring::npos;
    key = Trim(hasEq ? t.substr(0, eq) : t);
    value = hasEq ? Trim(t.substr(eq + 1)) : L"";
}

void Doc::Index() {
    sections.clear();
    byName.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring t = Trim(lines[i].text);
        switch (Classify(t)) {
        case Kind::Header: {
            if (!sections.empty()) sections.back().end = i;
            Section s;
            s.name = HeaderName(t);
            s.fold = Fold(s.name);
            s.header = i;
            // Provisional, as the next header found shortens it; end is exclusive.
            s.end = lines.size();
            sections.push_back(std::move(s));
            break;
        }
        case Kind::KeyLine:
            // Key lines above the first header belong to no section and cannot be looked up, but
            // they stay in lines and are written back.
            if (!sections.empty()) {
                std::wstring k, v;
                bool eq;
                SplitKey(t, k, v, eq);
                if (!k.empty()) sections.back().keys.push_back({Fold(k), i});
            }
            break;
        default:
            break;
        }
    }
    if (!sections.empty()) sections.back().end = lines.size();
    // emplace keeps the first entry for a name: [A], [b], [a] give a = 0 and b = 1, and the third
    // section stays in sections but is not found by name.
    for (size_t i = 0; i < sections.size(); ++i) byName.emplace(sections[i].fold, i);
}

// ---- bytes <-> lines ----

Doc Parse(std::string_view bytes) {
    Doc d;
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        d.enc = Enc::Utf16Le;
        std::u16string u;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            u += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        text = nkdm::Utf16ToWide(u);
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        d.enc = Enc::Utf8Bom;
        text = Utf8ToWideEscaped(bytes.substr(3));
    } else {
        text = Utf8ToWideEscaped(bytes);
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find(L'\n', pos);
        Line l;
        // Text that ends without a newline gives a last line with an empty eol, which Serialise
        // reproduces: "a\r\nb" becomes "a" with "\r\n" and "b" with nothing.
        if (nl == std::wstring::npos) {
            l.text = text.substr(pos);
            pos = text.size();
        } else {
            l.text = text.substr(pos, nl - pos);
            l.eol = "\n";
            pos = nl + 1;
        }
        if (!l.text.empty() && l.text.back() == L'\r') {
            l.text.pop_back();
            l.eol = l.eol.empty() ? "\r" : "\r\n";
        }
        d.lines.push_back(std::move(l));
    }
    d.Index();
    return d;
}

std::string Serialise(const Doc& d) {
    std::wstring text;
    for (auto& l : d.lines) {
        text += l.text;
        for (char c : l.eol) text += static_cast<wchar_t>(c);
    }
    if (d.enc == Enc::Utf16Le) {
        std::string out = "\xFF\xFE";
        for (char16_t u : nkdm::WideToUtf16(text)) {
            out += static_cast<char>(u & 0xFF);
            out += static_cast<char>(u >> 8);
        }
        return out;
    }
    std::string out = WideToUtf8Escaped(text);
    if (d.enc == Enc::Utf8Bom) out.insert(0, "\xEF\xBB\xBF");
    return out;
}

namespace {

// Takes off one matching pair; since trimming came before, blanks inside the quotes survive. The
// size test leaves a single quote character as it is.
std::wstring Unquote(std::wstring v) {
    if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

// The index holds just the folded key and its line number, so the value is split from the line
// again. The first match wins, and value is left alone when false is returned.
bool LookUp(const Doc* d, const std::wstring& section, const std::wstring& key, std::wstring& value) {
    if (!d) return false;
    const Section* s = d->Find(Fold(Trim(section)));
    if (!s) return false;
    std::wstring kf = Fold(Trim(key));
    for (auto& k : s->keys) {
        if (k.fold != kf) continue;
        std::wstring name, v;
        bool eq;
        SplitKey(Trim(d->lines[k.line].text), name, v, eq);
        value = Unquote(v);
        return true;
    }
    return false;
}

}  // namespace nkdm::profile

namespace nkdm {

using namespace profile;

ProfileText::ProfileText() : m_doc(std::make_shared<const profile::Doc>()) {}

// A null doc becomes an empty one, so the methods below can use m_doc without a check.
ProfileText::ProfileText(std::shared_ptr<const profile::Doc> doc)
    : m_doc(doc ? std::move(doc) : std::make_shared<const profile::Doc>()) {}

ProfileText ProfileText::Parse(std::string_view bytes) {
    // The qualifier is needed: plain Parse would name this method itself.
    return ProfileText(std::make_shared<const profile::Doc>(profile::Parse(bytes)));
}

std::vector<std::wstring> ProfileText::SectionNames() const {
    // A name's first section is the one the index keeps for it.
    std::vector<std::wstring> names;
    for (size_t i = 0; i < m_doc->sections.size(); ++i)
        if (m_doc->byName.at(m_doc->sections[i].fold) == i) names.push_back(m_doc->sections[i].name);
    return names;
}

// Keys that differ in case alone are listed once, in the spelling of the first line.
std::vector<std::wstring> ProfileText::KeyNames(const std::wstring& section) const {
    std::vector<std::wstring> keys, seen;
    const Section* s = m_doc->Find(Fold(Trim(section)));
    if (s)
        for (auto& k : s->keys)
            if (std::find(seen.begin(), seen.end(), k.fold) == seen.end()) {
                seen.push_back(k.fold);
                std::wstring name, v;
                bool eq;
                SplitKey(Trim(m_doc->lines[k.line].text), name, v, eq);
                keys.push_back(name);
            }
    return keys;
}

bool ProfileText::Value(const std::wstring& section, const std::wstring& key, std::wstring& value) const {
    return LookUp(m_doc.get(), section, key, value);
}

// Gives the trimmed lines as they stand: quotes and duplicate keys remain, comments and blank
// lines do not.
std::vector<std::wstring> ProfileText::SectionLines(const std::wstring& section) const {
    std::vector<std::wstring> lines;
    const Section* s = m_doc->Find(Fold(Trim(section)));
    if (s)
        for (size_t i = s->header + 1; i < s->end; ++i) {
            std::wstring t = Trim(m_doc->lines[i].text);
            if (Classify(t) == Kind::KeyLine) lines.push_back(t);
        }
    return lines;
}

std::string ProfileText::Bytes() const { return Serialise(*m_doc); }

}  // namespace nkdm
