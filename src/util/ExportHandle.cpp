/*
 * Exports chosen columns of a list control, header line first, to a text or CSV file. Columns are
 * picked beforehand with AddColumn and RemoveColumn; Export then sets the format from the file
 * name, builds each line from its cells and writes it through WriteLine. The output grows in a
 * temporary file that is moved over the target at the end. Failures go through Fail, which leaves
 * the error text for the caller.
 */
#include "util/ExportHandle.h"

#include <algorithm>

#include <ui/controls.h>
#include <ui/wnd.h>

#include "ResMgr/ResMgr.h"
#include "util/ExportLine.h"

namespace {

// Header texts are read into a buffer of this many units.
constexpr int kHeaderUnits = 256;

int HeaderCount(CListCtrl* list) {
    CHeaderCtrl* header = list ? list->GetHeaderCtrl() : nullptr;
    return header ? header->GetItemCount() : 0;
}

CString HeaderText(CListCtrl* list, int column) {
    TCHAR buf[kHeaderUnits] = {};
    HDITEM item{};
    item.mask = HDI_TEXT;
    item.pszText = buf;
    item.cchTextMax = kHeaderUnits;
    if (!list->GetHeaderCtrl()->GetItem(column, &item)) return CString();
    buf[kHeaderUnits - 1] = 0;
    return CString(buf);
}

}  // namespace

// The column count is taken once here, so AddColumn(-1) does not see columns added to the list
// later. No column is chosen at the start.
CExportHandle::CExportHandle(CListCtrl* list)
    : m_pList(list), m_bUnicode(TRUE), m_nColumnCount(HeaderCount(list)), m_bTextMode(TRUE) {}

CExportHandle::~CExportHandle() = default;

void CExportHandle::AddColumn(int column) {
    if (column == -1) {
        m_columns.clear();
        for (int i = 0; i < m_nColumnCount; ++i) m_columns.push_back(static_cast<UINT>(i));
        return;
    }
    UINT c = static_cast<UINT>(column);
    // The search finds both a duplicate and the place that keeps the order: adding 3 to 0, 2, 5
    // inserts it before 5.
    auto at = std::lower_bound(m_columns.begin(), m_columns.end(), c);
    if (at == m_columns.end() || *at != c) m_columns.insert(at, c);
}

void CExportHandle::RemoveColumn(int column) {
    if (column == -1) {
        m_columns.clear();
        return;
    }
    m_columns.erase(std::remove(m_columns.begin(), m_columns.end(), static_cast<UINT>(column)), m_columns.end());
}

// Returns FALSE in both cases so that callers can set the text and leave in one statement.
BOOL CExportHandle::Fail(LPCTSTR textId, LPCTSTR path) {
    if (path) CResMgr::Instance()->FormatString(m_strError, textId, {path});
    else CResMgr::Instance()->GetString(m_strError, textId);
    return FALSE;
}

BOOL CExportHandle::WriteLine(HANDLE file, const CString& line) {
    const std::string bytes = ExportLineBytes(line, m_bUnicode != FALSE);
    DWORD written = 0;
    return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

BOOL CExportHandle::Export(LPCTSTR path, LPCTSTR linePrefix, LPCTSTR separator, int, UINT itemFlags) {
    // The rows go to a temporary beside the file, which takes the file's place only when complete:
    // a failed export leaves no empty or partial file and keeps an older one whole.
    CString target(path ? path : _T(""));
    const int slash = target.ReverseFind(L'/');
    // The temporary must share the target's folder so that the final move stays on one file
    // system. "a.txt" gives ".", "/a.txt" gives "/" and "/tmp/a.txt" gives "/tmp".
    const CString folder = slash < 0 ? CString(_T(".")) : slash == 0 ? CString(_T("/")) : target.Left(slash);
    TCHAR temp[MAX_PATH + 1] = {};
    // GetTempFileName comes last because it creates the file; when an earlier test fails there is
    // nothing to delete.
    if (target.IsEmpty() || ::PathIsDirectory(target) || ::GetTempFileName(folder, _T("exp"), 0, temp) == 0)
        return Fail(QVIDS_ADRBK_ERROR_FILE, nullptr);
    HANDLE file = ::CreateFile(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ::DeleteFile(temp);
        return Fail(QVIDS_ADRBK_ERROR_FILE, nullptr);
    }
    bool csv = target.Right(3).CompareNoCase(_T("csv")) == 0;
    // The two flags change together: CSV means quoted fields in ANSI, anything else means
    // separated fields in UTF-16.
    m_bTextMode = csv ? FALSE : TRUE;
    m_bUnicode = csv ? FALSE : TRUE;
    m_strLinePrefix = linePrefix;
    m_strSeparator = separator;

    // Every write is checked: a full disk or a lost device must not look like a finished export.
    bool ok = true;
    if (m_bUnicode) {
        // The byte order mark of little-endian UTF-16; CSV output gets none.
        static const unsigned char bom[2] = {0xFF, 0xFE};
        DWORD written = 0;
        ok = ::WriteFile(file, bom, 2, &written, nullptr) && written == 2;
    }
    if (ok) {
        std::vector<CString> cells;
        for (UINT c : m_columns) cells.push_back(HeaderText(m_pList, static_cast<int>(c)));
        ok = WriteLine(file, ExportLineText(m_strLinePrefix, cells, !m_bTextMode, m_strSeparator));
    }
    // Starting from -1 includes the first row. Flags of 0 visit every row, LVNI_SELECTED only the
    // selected ones.
    for (int row = m_pList ? m_pList->GetNextItem(-1, LOWORD(itemFlags)) : -1; ok && row != -1;
         row = m_pList->GetNextItem(row, LOWORD(itemFlags))) {
        std::vector<CString> cells;
        for (UINT c : m_columns) cells.push_back(m_pList->GetItemText(row, static_cast<int>(c)));
        ok = WriteLine(file, ExportLineText(m_strLinePrefix, cells, !m_bTextMode, m_strSeparator));
    }
    // Flushing before the move brings out late write errors while the old file is still in place.
    if (ok && !::FlushFileBuffers(file)) ok = false;
    // Closed even after a failed write, and before the temporary is moved or deleted.
    if (!::CloseHandle(file)) ok = false;
    if (ok && !::MoveFileEx(temp, target, MOVEFILE_REPLACE_EXISTING)) {
        // Read before DeleteFile, which can overwrite the last error.
        const bool inUse = ::GetLastError() == ERROR_SHARING_VIOLATION;
        ::DeleteFile(temp);
        return inUse ? Fail(QVIDS_FILE_INUSE, path) : Fail(QVIDS_ADRBK_ERROR_FILE, nullptr);
    }
    if (!ok) {
        ::DeleteFile(temp);
        return Fail(QVIDS_ADRBK_ERROR_FILE, nullptr);
    }
    // Clears the text a previous failed export may have left.
    m_strError.Empty();
    return TRUE;
}
