#include "controls/ListCtrlEx.h"

#include "common/CommonFunc.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <unordered_map>
#include <vector>

namespace {

const TCHAR kLogSortFailed[] = _T("排序函数调用失败");
const TCHAR kLogHeaderFailed[] = _T("设置列表头出错");

void LogList(LPCTSTR text, const char* file, int line)
{
    const CString message(text);
    WriteLog(2, LOG_ERROR, &message, file, line);
}

struct SortRow {
    CString text;
    int image = 0;
    LPARAM data = 0;
};

struct SortContext {
    const std::vector<SortRow>* rows;
    // Item data to row index; NULL when the item data are the row indexes themselves.
    const std::unordered_map<LPARAM, int>* byData;
    int type;
    BOOL ascending;
};

// Keys are taken up front and rows are named by their index, so rows that share
// item data still sort right; equal keys keep their order.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM context)
{
    const auto* ctx = reinterpret_cast<const SortContext*>(context);
    LPARAM ia = first;
    LPARAM ib = second;
    if (ctx->byData != nullptr) {
        const auto fa = ctx->byData->find(first);
        const auto fb = ctx->byData->find(second);
        if (fa == ctx->byData->end() || fb == ctx->byData->end())
            return 0;
        ia = fa->second;
        ib = fb->second;
    }
    const auto count = static_cast<LPARAM>(ctx->rows->size());
    if (ia < 0 || ib < 0 || ia >= count || ib >= count)
        return 0;
    const SortRow& a = (*ctx->rows)[static_cast<size_t>(ia)];
    const SortRow& b = (*ctx->rows)[static_cast<size_t>(ib)];
    int result = CListCtrlEx::CompareCells(ctx->type, a.text, a.image, b.text, b.image);
    if (!ctx->ascending)
        result = -result;
    if (result == 0)
        result = ia < ib ? -1 : (ia > ib ? 1 : 0);
    return result;
}

}  // namespace

BEGIN_MESSAGE_MAP(CListCtrlEx, CListCtrl)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
    ON_NOTIFY_REFLECT_EX(LVN_KEYDOWN, OnKeyDown)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CListCtrlEx::CListCtrlEx() = default;

CListCtrlEx::~CListCtrlEx() = default;

int CListCtrlEx::GetSortType(int column) const
{
    for (const ColumnSort& entry : m_sortTypes)
        if (entry.nColumn == column)
            return entry.nType;
    return kSortText;
}

int CListCtrlEx::CompareCells(int type, const CString& first, int firstImage, const CString& second, int secondImage)
{
    if (type == kSortImage)
        return firstImage - secondImage;
    if (type == kSortDate) {
        // Only cells of the exact form are reordered; others compare as they stand.
        TCHAR a[32] = {};
        TCHAR b[32] = {};
        const BOOL convertedA = first.GetLength() == 19 && ConvertDateToYMD(first, a, 32);
        const BOOL convertedB = second.GetLength() == 19 && ConvertDateToYMD(second, b, 32);
        return lstrcmpW(convertedA ? a : static_cast<LPCTSTR>(first), convertedB ? b : static_cast<LPCTSTR>(second));
    }
    return lstrcmpW(first, second);
}

void CListCtrlEx::AddColumnSortType(int column, int type)
{
    m_sortTypes.push_back(ColumnSort{column, type});
}

void CListCtrlEx::SetFixedColumn(int column)
{
    m_nFixedColumn = column;
}

void CListCtrlEx::SelectAll()
{
    if (GetStyle() & LVS_SINGLESEL)
        return;
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i)
        SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CListCtrlEx::SortColumn(int column, BOOL ascending)
{
    Sort(column, ascending, TRUE, FALSE);
}

void CListCtrlEx::SortColumnAs(int column, BOOL ascending)
{
    Sort(column, ascending, FALSE, TRUE);
}

void CListCtrlEx::Sort(int column, BOOL ascending, BOOL firstSortKeepsArgument, BOOL forceDirection)
{
    const int previous = m_nSortColumn;
    const BOOL oldFlag = m_bAscending;
    m_nSortColumn = column;
    if (forceDirection) {
        m_bAscending = ascending;
    } else {
        if (column != previous)
            m_bAscending = TRUE;
        if (previous == -1 && firstSortKeepsArgument)
            m_bAscending = ascending;
    }
    if (!SortRows()) {
        LogList(kLogSortFailed, __FILE__, __LINE__);
        // The header and the direction stay as they were.
        m_bAscending = oldFlag;
        return;
    }
    SetHeaderArrow(column, previous);
    m_bAscending = !m_bAscending;
}

void CListCtrlEx::ReSort()
{
    if (m_nSortColumn == -1)
        return;
    m_bAscending = !m_bAscending;
    if (!SortRows())
        LogList(kLogSortFailed, __FILE__, __LINE__);
    m_bAscending = !m_bAscending;
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        EnsureVisible(focused, FALSE);
}

BOOL CListCtrlEx::SortRows()
{
    if (!::IsWindow(m_hWnd))
        return FALSE;
    const int count = GetItemCount();
    const int column = m_nSortColumn;
    std::vector<SortRow> rows(static_cast<size_t>(count));
    std::unordered_map<LPARAM, int> byData;
    BOOL unique = TRUE;
    for (int i = 0; i < count; ++i) {
        SortRow& row = rows[static_cast<size_t>(i)];
        row.text = GetItemText(i, column);
        LVITEM item{};
        item.mask = LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        item.iSubItem = column;
        if (GetItem(&item))
            row.image = item.iImage;
        row.data = static_cast<LPARAM>(GetItemData(i));
        if (!byData.emplace(row.data, i).second)
            unique = FALSE;
    }
    // The list names rows to the compare by their item data; rows sharing data are
    // renamed by their index for the sort and get their data back afterwards.
    if (!unique)
        for (int i = 0; i < count; ++i)
            SetItemData(i, static_cast<DWORD_PTR>(i));
    const SortContext ctx{&rows, unique ? &byData : nullptr, GetSortType(column), m_bAscending};
    const BOOL sorted = SortItems(CompareRows, reinterpret_cast<DWORD_PTR>(&ctx));
    if (!unique) {
        const int after = GetItemCount();
        for (int i = 0; i < after; ++i) {
            const size_t index = static_cast<size_t>(GetItemData(i));
            if (index < rows.size())
                SetItemData(i, static_cast<DWORD_PTR>(rows[index].data));
        }
    }
    return sorted;
}

void CListCtrlEx::SetHeaderArrow(int column, int previous)
{
    CHeaderCtrl* header = GetHeaderCtrl();
    if (header == nullptr || header->GetSafeHwnd() == nullptr) {
        LogList(kLogHeaderFailed, __FILE__, __LINE__);
        return;
    }
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    item.fmt = HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
    item.iImage = m_bAscending ? 0 : 1;
    if (!header->SetItem(column, &item))
        LogList(kLogHeaderFailed, __FILE__, __LINE__);
    if (previous != column && previous != -1) {
        HDITEM plain{};
        plain.mask = HDI_FORMAT;
        plain.fmt = HDF_STRING;
        if (!header->SetItem(previous, &plain))
            LogList(kLogHeaderFailed, __FILE__, __LINE__);
    }
}

void CListCtrlEx::OnColumnClick(NMHDR* hdr, LRESULT* pResult)
{
    const auto* info = reinterpret_cast<NMLISTVIEW*>(hdr);
    SortColumn(info->iSubItem, TRUE);
    *pResult = 0;
}

BOOL CListCtrlEx::OnKeyDown(NMHDR* hdr, LRESULT* pResult)
{
    const auto* key = reinterpret_cast<NMLVKEYDOWN*>(hdr);
    if (key->wVKey == VK_DELETE)
        ::PostMessage(::GetParent(m_hWnd), WM_LIST_DELETE_KEY, 0, 0);
    else if (key->wVKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0)
        SelectAll();
    *pResult = 0;
    // The parent still sees the key.
    return FALSE;
}

void CListCtrlEx::OnSetFocus(CWnd* old)
{
    CListCtrl::OnSetFocus(old);
    if (GetItemCount() == 0) {
        ::PostMessage(::GetParent(m_hWnd), WM_NEXTDLGCTL, 0, 0);
        return;
    }
    if (GetSelectedCount() == 0)
        SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

BOOL CListCtrlEx::OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<NMHDR*>(lp);
    if (hdr != nullptr && m_nFixedColumn >= 0 && (hdr->code == HDN_BEGINTRACKW || hdr->code == HDN_DIVIDERDBLCLICKW)) {
        const auto* header = reinterpret_cast<const NMHEADER*>(lp);
        if (header->iItem == m_nFixedColumn) {
            *pResult = 1;
            return TRUE;
        }
    }
    return CListCtrl::OnNotify(wp, lp, pResult);
}

BOOL CListCtrlEx::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_hWnd)
        ::PostMessage(::GetParent(m_hWnd), WM_LIST_ENTER_KEY, 0, 0);
    return CListCtrl::PreTranslateMessage(pMsg);
}
