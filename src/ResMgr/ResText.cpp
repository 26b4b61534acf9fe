/*
 * Builds a text by recursion between two functions: ResolveResText fetches an id's value and
 * format, and FillResFormat puts the items' texts into the "%s" places, calling ResolveResText for
 * each item it follows. The walk is shared by all levels, so its budget bounds the whole
 * resolution, not one branch.
 */
#include "ResMgr/ResText.h"

#include <algorithm>

CString ResolveResText(const CString& id, const ResTextSource& source, ResTextWalk& walk)
{
    CString fixed;
    if (source.fixed && source.fixed(id, fixed))
        return fixed;
    CString value = source.value ? source.value(id) : CString();
    value.Replace(_T("\\r"), _T("\r"));
    value.Replace(_T("\\n"), _T("\n"));
    const CString format = source.format ? source.format(id) : CString();
    // The id is in the chain only while its own items are filled. Taking it off again lets the
    // same id appear twice side by side; only a nested return to it counts as a loop.
    walk.chain.push_back(id);
    CString result = FillResFormat(value, format, source, walk);
    walk.chain.pop_back();
    return result;
}

CString FillResFormat(const CString& value, const CString& format, const ResTextSource& source, ResTextWalk& walk)
{
    if (value.IsEmpty() || format.IsEmpty())
        return value;
    static const CString kItem = _T("%s:");
    CString result = value;
    CString work = format;
    int scan = 0;
    while (!work.IsEmpty()) {
        // Only space before an item is trimmed; space between an id and the next "%s:" stays part
        // of the id.
        work.TrimLeft();
        if (work.Find(kItem) != 0)
            break;   // not an item: the rest of the list is not understood
        work = work.Mid(kItem.GetLength());
        const int end = work.Find(kItem);
        const CString itemId = end < 0 ? work : work.Left(end);
        work = end < 0 ? CString() : work.Mid(end);

        CString text;
        const bool looped = std::any_of(walk.chain.begin(), walk.chain.end(),
                                        [&](const CString& c) { return c.CompareNoCase(itemId) == 0; });
        if (looped || static_cast<int>(walk.chain.size()) >= walk.maxDepth) {
            walk.loops.push_back(itemId);
        } else if (walk.budget <= 0) {
            walk.overBudget.push_back(itemId);
        } else {
            --walk.budget;
            text = ResolveResText(itemId, source, walk);
        }
        if (text.IsEmpty())
            text = _T("%s");

        const int at = result.Find(_T("%s"), scan);
        // An extra item has already been resolved at this point, so it has cost budget too.
        if (at < 0)
            continue;   // more items than places: the extra items are not used
        result = result.Left(at) + text + result.Mid(at + 2);
        // The search goes on behind the inserted text, so a "%s" inside it is not taken for a
        // place. With the value "%s: %s", the first item "x%s" and the second "y", the result is
        // "x%s: y".
        scan = at + text.GetLength();
    }
    return result;
}

int ResImageKind(const CString& path)
{
    CString kind = path;
    kind.MakeUpper();
    kind.TrimRight();
    const CString suffix = kind.Right(3);
    if (suffix == _T("BMP"))
        return 0;
    if (suffix == _T("ICO"))
        return 1;
    return -1;
}
