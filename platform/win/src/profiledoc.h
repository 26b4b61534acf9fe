// The parsed form of an INI file, shared by the profile routines and ProfileText.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nkdm::profile {

enum class Enc { Utf8, Utf8Bom, Utf16Le };

struct Line {
    std::wstring text;
    std::string eol;   // "\n", "\r\n", "\r" or "" (last line without one)
};

struct Key {
    std::wstring fold;
    size_t line;
};

struct Section {
    std::wstring name, fold;
    size_t header;               // line of "[name]"
    size_t end;                  // first line after the section
    std::vector<Key> keys;       // in order
};

struct Doc {
    Enc enc = Enc::Utf8;
    std::vector<Line> lines;
    std::vector<Section> sections;
    std::unordered_map<std::wstring, size_t> byName;   // first section of each folded name

    void Index();
    const Section* Find(const std::wstring& fold) const {
        auto it = byName.find(fold);
        return it == byName.end() ? nullptr : &sections[it->second];
    }
};

extern const wchar_t kBlanks[];

std::wstring Trim(const std::wstring& s);
std::wstring Fold(const std::wstring& s);

enum class Kind { Blank, Comment, Header, KeyLine };
Kind Classify(const std::wstring& t);

void SplitKey(const std::wstring& t, std::wstring& key, std::wstring& value, bool& hasEq);

Doc Parse(std::string_view bytes);
std::string Serialise(const Doc& d);

// The first value of the key in the first section of that name, unquoted.
bool LookUp(const Doc* d, const std::wstring& section, const std::wstring& key, std::wstring& value);

}  // namespace nkdm::profile
