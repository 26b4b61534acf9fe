// INI text as the private-profile routines (profile.h) read it, from bytes and
// without a file: the same parse serves the routines, tests and fuzzing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nkdm {

namespace profile {
struct Doc;
}

class ProfileText {
public:
    ProfileText();
    // Every byte sequence is some INI text: UTF-8 (a BOM is skipped), or UTF-16LE
    // after its BOM; bytes that are not UTF-8 are kept for a rewrite.
    static ProfileText Parse(std::string_view bytes);

    // The section names, each case-folded name once in its first spelling, in order.
    std::vector<std::wstring> SectionNames() const;
    // The key names of the (first) section, each once, in order.
    std::vector<std::wstring> KeyNames(const std::wstring& section) const;
    // The first value of the key, blanks trimmed and one pair of quotes removed.
    bool Value(const std::wstring& section, const std::wstring& key, std::wstring& value) const;
    // The section's "key=value" lines as trimmed, quotes kept.
    std::vector<std::wstring> SectionLines(const std::wstring& section) const;
    // The bytes a rewrite without changes writes.
    std::string Bytes() const;

    explicit ProfileText(std::shared_ptr<const profile::Doc> doc);
    const std::shared_ptr<const profile::Doc>& Doc() const { return m_doc; }

private:
    std::shared_ptr<const profile::Doc> m_doc;
};

}  // namespace nkdm
