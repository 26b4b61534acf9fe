/*
 * Runs a CSV import or export of contacts on a worker thread. RunCsvJob takes over the heap job,
 * gives a CExteriorFile its two windows, runs Import or Export, shows a failure through the
 * progress dialog and then tells the page that the transfer is over. Import reads blocks, has
 * CCsvLineReader cut them into lines and sends each parsed contact to the page; Export asks the
 * page for one contact after another and writes a line for each. Both use SendMessage, so the
 * records can live on the worker's stack until the page has answered. Error text and export cursor
 * share m_find.
 */
#include "addressbook/ExteriorFile.h"

#include "ResMgr/ResMessageBox.h"
#include "ResMgr/ResMgr.h"
#include "addressbook/AddrProgressDlg.h"
#include "framework/Messages.h"
#include "util/WriteLog.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

namespace {

constexpr DWORD kBlockBytes = 1024;
// Atomic because workers read it while another thread may call SetContactPause.
std::atomic<DWORD> g_pauseMs{10};

// Rows follow ECsvField, as CsvResourceKeys uses the row index as the field number. The first
// entry of a row is also the heading CsvHeaderLine writes.
const LPCTSTR kKeyIds[CSV_FIELD_COUNT][CSV_KEY_SLOTS] = {
    {QVIDS_ADDR_CNKEY1_NAME, QVIDS_ADDR_CNKEY2_NAME, QVIDS_ADDR_CNKEY3_NAME, QVIDS_ADDR_ENKEY1_NAME,
     QVIDS_ADDR_ENKEY2_NAME, QVIDS_ADDR_ENKEY3_NAME},
    {QVIDS_ADDR_CNKEY1_MOBILE, QVIDS_ADDR_CNKEY2_MOBILE, QVIDS_ADDR_CNKEY3_MOBILE, QVIDS_ADDR_ENKEY1_MOBILE,
     QVIDS_ADDR_ENKEY2_MOBILE, QVIDS_ADDR_ENKEY3_MOBILE},
    {QVIDS_ADDR_CNKEY1_HOME, QVIDS_ADDR_CNKEY2_HOME, QVIDS_ADDR_CNKEY3_HOME, QVIDS_ADDR_ENKEY1_HOME,
     QVIDS_ADDR_ENKEY2_HOME, QVIDS_ADDR_ENKEY3_HOME},
    {QVIDS_ADDR_CNKEY1_OFFICE, QVIDS_ADDR_CNKEY2_OFFICE, QVIDS_ADDR_CNKEY3_OFFICE, QVIDS_ADDR_ENKEY1_OFFICE,
     QVIDS_ADDR_ENKEY2_OFFICE, QVIDS_ADDR_ENKEY3_OFFICE},
    {QVIDS_ADDR_CNKEY1_EMAIL, QVIDS_ADDR_CNKEY2_EMAIL, QVIDS_ADDR_CNKEY3_EMAIL, QVIDS_ADDR_ENKEY1_EMAIL,
     QVIDS_ADDR_ENKEY2_EMAIL, QVIDS_ADDR_ENKEY3_EMAIL},
};

void Log(WORD level, const CString& text, int line)
{
    WriteLog(LOG_MOD_CONTACTS, level, text, __FILE__, line);
}

void Pause()
{
    if (const DWORD ms = g_pauseMs.load())
        ::Sleep(ms);
}

class CFileHandle {
public:
    explicit CFileHandle(HANDLE h) : m_h(h) {}
    ~CFileHandle() { Close(); }
    BOOL IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    // May be called more than once: the handle is forgotten after the first close, so the
    // destructor does not close it again. Export calls it itself to learn whether the close
    // succeeded.
    BOOL Close()
    {
        if (m_h == INVALID_HANDLE_VALUE)
            return TRUE;
        const BOOL ok = ::CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE m_h;
};

}  // namespace

void CExteriorFile::SetContactPause(DWORD ms)
{
    g_pauseMs = ms;
}

void CsvResourceKeys(CsvKeyTable& keys)
{
    CResMgr* res = CResMgr::Instance();
    for (int f = 0; f < CSV_FIELD_COUNT; ++f) {
        // Number and index must agree: CsvParseHeader finds the name by index, CsvParseLine
        // chooses the setter by nField.
        keys[f].nField = static_cast<UINT>(f);
        keys[f].nColumn = -1;
        for (int k = 0; k < CSV_KEY_SLOTS; ++k) {
            CString text;
            keys[f].szKey[k] = CsvKeyword(res->GetString(text, kKeyIds[f][k]));
        }
    }
}

CExteriorFile::CExteriorFile()
{
    m_find.m_nLastPID = -1;
    CsvResourceKeys(m_aKeys);
}

CExteriorFile::~CExteriorFile()
{
    m_hOwnerWnd = nullptr;
    m_hProgressWnd = nullptr;
}

BOOL CExteriorFile::Fail(LPCTSTR textId, BOOL prompt)
{
    CResMgr::Instance()->GetString(m_find.m_strError, textId);
    m_bPromptError = prompt;
    return FALSE;
}

BOOL CExteriorFile::OpenFailed(const CString& path)
{
    // The error code has to be read before any other call can replace it, so this function must
    // directly follow the failed CreateFile.
    if (::GetLastError() == ERROR_SHARING_VIOLATION) {
        CString format;
        CResMgr::Instance()->GetString(format, QVIDS_FILE_INUSE);
        m_find.m_strError.Format(format, static_cast<LPCTSTR>(path));
        return FALSE;
    }
    return Fail(QVIDS_ADRBK_ERROR_FILE);
}

BOOL CExteriorFile::WriteText(HANDLE file, const CString& text)
{
    const std::string bytes = text.Ansi();
    DWORD written = 0;
    // A short write counts as a failure too, for instance 40 of 60 bytes.
    return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

BOOL CExteriorFile::Export(const CString& path)
{
    // Counting comes before CREATE_ALWAYS empties the file, so a failed count leaves an existing
    // file as it was.
    const int count = CountContactsLocked();
    if (count < 0)
        return Fail(QVIDS_ADRBK_ERROR_DB);
    CFileHandle file(::CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file.IsOpen())
        return OpenFailed(path);
    if (!WriteText(file.Get(), CsvHeaderLine(m_aKeys)))
        return Fail(QVIDS_ADRBK_ERROR_FILE);
    // The count taken at the start is the upper limit: contacts added during the export do not
    // lengthen it, and the progress total stays fixed.
    while (m_nExported < count) {
        Pause();
        CAddressRecord record;
        // Emptied before each request, so a text found after a failure belongs to that request; if
        // there is none, the general database error is used.
        m_find.m_strError.Empty();
        const LRESULT found = ::SendMessage(m_hOwnerWnd, WM_ADDR_FIND_RECORD, reinterpret_cast<WPARAM>(&record),
                                            reinterpret_cast<LPARAM>(&m_find));
        if (found == 2)
            break;   // fewer contacts than counted: the others went meanwhile
        if (found != 1) {
            // A file cut short by a database failure is not a finished export.
            if (m_find.m_strError.IsEmpty())
                return Fail(QVIDS_ADRBK_ERROR_DB);
            return FALSE;
        }
        if (!WriteText(file.Get(), CsvContactLine(record)))
            return Fail(QVIDS_ADRBK_ERROR_FILE);
        ++m_nExported;
        CAddrProgressDlg::PostCount(m_hProgressWnd, static_cast<UINT>(m_nExported), static_cast<UINT>(count));
    }
    // Errors of delayed writing may show up only here, so the export succeeds only when both calls
    // do. If the flush fails, the destructor closes the file.
    if (!::FlushFileBuffers(file.Get()) || !file.Close())
        return Fail(QVIDS_ADRBK_ERROR_FILE);
    return TRUE;
}

BOOL CExteriorFile::AddRecord(CAddressRecord& record)
{
    Pause();
    CString reply;
    const LRESULT result = ::SendMessage(m_hOwnerWnd, WM_ADDR_ADD_RECORD, reinterpret_cast<WPARAM>(&record),
                                         reinterpret_cast<LPARAM>(&reply));
    if (result == 1)
        return TRUE;
    // On failure the reply holds the id of a text, not the text itself. The pointer is good until
    // the function returns, which covers the call of Fail. A result of 2 makes the failure a
    // notice.
    const LPCTSTR id = reply.IsEmpty() ? QVIDS_ADRBK_ERROR_DB : static_cast<LPCTSTR>(reply);
    return Fail(id, result == 2);
}

BOOL CExteriorFile::Import(const CString& path)
{
    if (path.IsEmpty())
        return Fail(QVIDS_ADRBK_PARAM_ERROR);
    CFileHandle file(::CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsOpen())
        return OpenFailed(path);
    DWORD high = 0;
    const DWORD length = ::GetFileSize(file.Get(), &high);
    // An unknown size becomes 0, which turns off the progress reports but not the import.
    const unsigned long long total = length == INVALID_FILE_SIZE ? 0 : (static_cast<unsigned long long>(high) << 32) | length;

    CCsvLineReader reader;
    BOOL headerPending = TRUE;
    BYTE block[kBlockBytes];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), block, sizeof block, &got, nullptr))
            return Fail(QVIDS_ADRBK_ERROR_FILE);
        // Finish is called on the empty read, and the line loop below runs once more to fetch a
        // last line without CR LF.
        if (got == 0)
            reader.Finish();
        else
            reader.Feed(block, got);
        if (total > 0) {
            const size_t bom = reader.IsUtf16() ? 2 : 0;
            const unsigned long long content = total > bom ? total - bom : 0;
            // The byte-order mark counts on neither side, so the end gives exactly 100. Example: a
            // UTF-16 file of 2050 bytes has 1022 content bytes after the first block, and 1022 *
            // 100 / 2048 is 49.
            const int percent = content > 0 ? static_cast<int>(reader.ContentBytes() * 100ULL / content) : 100;
            CAddrProgressDlg::PostPos(m_hProgressWnd, percent);
        }
        CString line;
        while (reader.NextLine(line)) {
            if (line.IsEmpty())
                continue;
            if (headerPending) {
                if (!CsvParseHeader(line, m_aKeys))
                    return Fail(QVIDS_ADRBK_FILE_TYPE_ERROR);
                headerPending = FALSE;
                continue;
            }
            CAddressRecord record;
            // A line without a usable name is passed over, and the import goes on.
            if (!CsvParseLine(line, m_aKeys, &record))
                continue;
            // The first contact that cannot be added ends the import; those added before it are
            // not taken back here.
            if (!AddRecord(record))
                return FALSE;
            ++m_nImported;
        }
        if (got == 0)
            break;
    }
    // The file had no line with text, so no header was ever checked.
    if (headerPending)
        return Fail(QVIDS_ADRBK_FILE_TYPE_ERROR);
    if (m_nImported == 0)
        return Fail(QVIDS_ADK_INPORT_FILE_NONE, TRUE);
    return TRUE;
}

namespace {

// A failure of the file object in a box of the progress window's thread.
void ShowFailure(HWND progress, const CExteriorFile& file)
{
    Log(LOG_WARN, file.GetError(), __LINE__);
    ResBoxContent box;
    box.text = file.GetError();
    if (file.IsPromptError()) {
        CResMgr::Instance()->GetString(box.caption, QVIDS_CAPTION_PROMPT);
        box.type = MB_OK | MB_ICONINFORMATION;
    } else {
        CResMgr::Instance()->GetString(box.caption, QVIDS_CALL_WARN_CAPTION);
        box.type = MB_OK | MB_ICONEXCLAMATION;
    }
    CAddrProgressDlg::ShowBox(progress, box);
}

void ShowException(HWND progress, const char* what)
{
    ResBoxContent box;
    CResMgr::Instance()->GetString(box.text, QVIDS_ADRBK_ERROR_FILE);
    // At most 255 characters of the exception's text are added, which bounds the length of the
    // box.
    box.text += CString::FromUtf8(what != nullptr ? what : "").Left(255);
    CResMgr::Instance()->GetString(box.caption, QVIDS_CALL_ERROR_CAPTION);
    box.type = MB_OK | MB_ICONERROR;
    Log(LOG_ERROR, box.text, __LINE__);
    CAddrProgressDlg::ShowBox(progress, box);
}

DWORD RunCsvJob(LPVOID param, BOOL import)
{
    // Ownership starts here, so the job is freed on each way out.
    std::unique_ptr<SCsvTransferJob> job(static_cast<SCsvTransferJob*>(param));
    if (!job)
        return 0;
    BOOL resort = FALSE;
    try {
        CExteriorFile file;
        file.m_hOwnerWnd = job->hPage;
        file.m_hProgressWnd = job->hProgress;
        const BOOL ok = import ? file.Import(job->path) : file.Export(job->path);
        if (!ok)
            ShowFailure(job->hProgress, file);
        // Set after a failed import as well, because contacts may have been added before the
        // failure.
        resort = import;
    } catch (const std::exception& e) {
        ShowException(job->hProgress, e.what());
    }
    ::SendMessage(job->hPage, WM_TRANSFER_DONE, resort ? 1 : 0, 0);
    return 0;
}

}  // namespace

DWORD WINAPI ImportCsvThread(LPVOID job)
{
    return RunCsvJob(job, TRUE);
}

DWORD WINAPI ExportCsvThread(LPVOID job)
{
    return RunCsvJob(job, FALSE);
}
