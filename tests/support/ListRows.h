// Rows of a list control as the tests read and select them.
#pragma once

#include <ui/ui.h>

#include <vector>

namespace nkdm_test {

// Selects exactly the rows given.
inline void SelectOnly(CListCtrl& list, const std::vector<int>& rows)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        list.SetItemState(i, 0, LVIS_SELECTED);
    for (int row : rows)
        list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

// The first row whose first column reads text; -1 when none does.
inline int RowOfText(CListCtrl& list, LPCTSTR text)
{
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0) == text)
            return i;
    return -1;
}

inline std::vector<CString> ColumnTexts(CListCtrl& list, int column)
{
    std::vector<CString> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetItemText(i, column));
    return out;
}

}  // namespace nkdm_test
