// A report list that sorts itself by a clicked column (a compare type per
// column, an arrow in the sorted column's header), hands Enter and Delete to its
// parent, selects all on Ctrl+A, passes the focus on when empty, and can keep
// one column from being resized.
#pragma once

#include <ui/ui.h>

#include <list>

// One entry of a list's compare types.
struct ColumnSort {
    int nColumn;
    int nType;
};

class CListCtrlEx : public CListCtrl {
public:
    // Compare types: text (0, 2, 3 and any unknown), date and time, image index.
    enum { kSortText = 0, kSortDate = 1, kSortImage = 4 };

    CListCtrlEx();
    ~CListCtrlEx() override;

    // The ascending argument counts only for the very first sort of the list.
    void SortColumn(int column, BOOL ascending);
    void SortColumnAs(int column, BOOL ascending);
    // Again by the current column and direction; the focused row stays in view.
    void ReSort();
    void AddColumnSortType(int column, int type);
    void SetFixedColumn(int column);
    void SelectAll();

    int GetSortColumn() const { return m_nSortColumn; }
    // The direction the next click on the sort column uses: TRUE ascending.
    BOOL GetNextAscending() const { return m_bAscending; }
    int GetFixedColumn() const { return m_nFixedColumn; }
    int GetSortType(int column) const;

    // Negative, 0 or positive as the first cell sorts before, with or after the second.
    static int CompareCells(int type, const CString& first, int firstImage, const CString& second, int secondImage);

    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnColumnClick(NMHDR* hdr, LRESULT* pResult);
    afx_msg BOOL OnKeyDown(NMHDR* hdr, LRESULT* pResult);
    afx_msg void OnSetFocus(CWnd* old);
    DECLARE_MESSAGE_MAP()

private:
    void Sort(int column, BOOL ascending, BOOL firstSortKeepsArgument, BOOL forceDirection);
    // Orders the rows by the sort column in the current direction; FALSE when the list refused.
    BOOL SortRows();
    void SetHeaderArrow(int column, int previous);

    int m_nSortColumn = -1;
    BOOL m_bAscending = TRUE;
    std::list<ColumnSort> m_sortTypes;
    int m_nFixedColumn = -1;
};
