// A contacts file read into the PC contact book or written from it, on a worker thread. The
// object never touches the database: each contact goes to the page as WM_ADDR_ADD_RECORD and
// comes from it as WM_ADDR_FIND_RECORD, so the database work runs on the user-interface thread.
#pragma once

#include "addressbook/AddressbookDlg.h"
#include "addressbook/CsvCodec.h"

#include <win/win.h>

class CExteriorFile {
public:
    CExteriorFile();
    virtual ~CExteriorFile();

    // FALSE with the error text set (a notice when IsPromptError).
    BOOL Import(const CString& path);
    BOOL Export(const CString& path);
    CString GetError() const { return m_find.m_strError; }
    BOOL IsPromptError() const { return m_bPromptError; }
    int GetImported() const { return m_nImported; }
    int GetExported() const { return m_nExported; }

    HWND m_hProgressWnd = nullptr;
    HWND m_hOwnerWnd = nullptr;

    // The pause before each contact, which lets the user-interface thread paint (tests: 0).
    static void SetContactPause(DWORD ms);

private:
    BOOL AddRecord(CAddressRecord& record);
    BOOL Fail(LPCTSTR textId, BOOL prompt = FALSE);
    BOOL OpenFailed(const CString& path);
    BOOL WriteText(HANDLE file, const CString& text);

    SAddrFindCursor m_find;   // the export's last contact id and the error text
    BOOL m_bPromptError = FALSE;
    CsvKeyTable m_aKeys;
    int m_nImported = 0;
    int m_nExported = 0;
};

// The keyword table from the resource texts.
void CsvResourceKeys(CsvKeyTable& keys);

// The workers of the page's file commands; each takes a heap job and frees it.
struct SCsvTransferJob {
    HWND hPage = nullptr;
    HWND hProgress = nullptr;
    CString path;
};
DWORD WINAPI ImportCsvThread(LPVOID job);
DWORD WINAPI ExportCsvThread(LPVOID job);
