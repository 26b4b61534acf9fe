// The texts of the resource file resolved from their keys: pure, with the
// file's values handed in, so raw resource files can be tested and fuzzed.
//
// A text is the VALUE of its id with "\r" and "\n" written as escapes; its
// FORMAT, a list of "%s:<id>" items, fills the text's "%s" places in order with
// the items' own texts (resolved the same way). An item whose text is empty, or
// that refers back to a text on the way, or that lies deeper than the depth
// bound, or beyond the walk's budget, fills "%s"; items beyond the places are
// not used, and a list that stops being items ends there.
#pragma once

#include <win/win.h>

#include <functional>
#include <vector>

struct ResTextSource {
    // A text the program fixed (looked up first, at every level); may be empty.
    std::function<bool(const CString& id, CString& out)> fixed;
    std::function<CString(const CString& id)> value;    // the VALUE key of the id
    std::function<CString(const CString& id)> format;   // the FORMAT key of the id
};

// One resolution's way through the items. Each item followed costs one of
// budget, so a file whose items fan out on every level cannot make a text
// take unbounded time and memory: the items beyond it fill "%s".
struct ResTextWalk {
    static constexpr int kItemBudget = 256;   // the shipped texts follow two at most
    int maxDepth = 16;
    int budget = kItemBudget;
    std::vector<CString> chain;        // the ids on the way
    std::vector<CString> loops;        // items not followed: they refer back or lie too deep
    std::vector<CString> overBudget;   // items not followed: the budget was spent
};

CString ResolveResText(const CString& id, const ResTextSource& source, ResTextWalk& walk);
CString FillResFormat(const CString& value, const CString& format, const ResTextSource& source, ResTextWalk& walk);

// The kind of picture a path of the picture file names by its suffix:
// IMAGE_BITMAP (0) for ".bmp", IMAGE_ICON (1) for ".ico", -1 for another file.
int ResImageKind(const CString& path);
