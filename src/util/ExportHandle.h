// Writes the rows of a list control to a file: UTF-16 text with a separator after each field,
// or, for a file name ending in "csv", comma-separated quoted fields in the ANSI code page.
#pragma once

#include <win/win.h>

#include <vector>

class CListCtrl;

class CExportHandle {
public:
    explicit CExportHandle(CListCtrl* list);
    CExportHandle(const CExportHandle&) = delete;
    CExportHandle& operator=(const CExportHandle&) = delete;
    virtual ~CExportHandle();

    // -1 chooses every column; otherwise adds the column (kept ascending, no duplicates).
    void AddColumn(int column);
    // -1 chooses none; otherwise removes the column when chosen.
    void RemoveColumn(int column);
    const std::vector<UINT>& GetColumns() const { return m_columns; }

    // Writes the header line and one line per list item carrying the flags. FALSE with the
    // error text set when the file cannot be opened or written; the file is replaced only by
    // a complete export.
    BOOL Export(LPCTSTR path, LPCTSTR linePrefix, LPCTSTR separator, int unused, UINT itemFlags);
    CString GetErrorText() const { return m_strError; }

private:
    BOOL WriteLine(HANDLE file, const CString& line);
    BOOL Fail(LPCTSTR textId, LPCTSTR path);

    std::vector<UINT> m_columns;
    CListCtrl* m_pList;
    BOOL m_bUnicode;
    int m_nColumnCount;
    CString m_strLinePrefix;
    CString m_strSeparator;
    CString m_strError;
    BOOL m_bTextMode;
};
