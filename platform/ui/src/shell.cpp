// Message boxes, file dialogs, clipboard, tray icon, opening addresses and files.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <map>
#include <vector>

#include "desktop_user.h"
#include "wnd_impl.h"

using namespace uiimpl;

namespace {
// Puts Win32-style shell calls on top of Qt. Message boxes, file choices, beeps and the opening of
// addresses go to desktopUser(), which returns a replaceable answerer or the built-in Desktop near
// the end; that one does the Qt work on the user-interface thread. The public functions keep the
// Win32 contract around the answer: buffer sizes, offsets, return codes. Memory blocks and tray
// entries live in two maps, each behind its own mutex. Reading, writing or emptying the clipboard
// needs a successful OpenClipboard first, and blocks handed out by a read live until
// CloseClipboard.
UILOGPROC g_log = nullptr;
void logLine(const CString& s) {
    if (g_log) g_log(s);
    else std::fprintf(stderr, "%s\n", s.Utf8().c_str());
}
}  // namespace

void SetUiLogProc(UILOGPROC fn) { g_log = fn; }

// The sound kind is ignored, and TRUE comes back whatever the answerer does.
BOOL MessageBeep(UINT) {
    desktopUser().beep();
    return TRUE;
}

// ---- message boxes ----
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    return desktopUser().messageBox(owner, text, caption, type);
}

namespace {
// A box opens centred on the window that raised it (the window manager learns the owner too).
void placeOverOwner(QWidget* box, HWND owner) {
    // Child windows have no frame of their own to centre on, so the walk climbs to the first
    // window that is not a child.
    auto o = wnd(owner);
    while (o && o->child) o = wnd(::GetParent(o->hwnd));
    // A hidden or minimized owner gives no useful position; the box is then left where Qt puts it.
    if (!o || !o->outer || !o->outer->isVisible() || o->outer->isMinimized()) return;
    QWidget* ow = o->outer;
    // winId() forces the native window to exist. Before that windowHandle() is null and the
    // transient parent could not be set.
    box->winId();
    if (box->windowHandle() && ow->windowHandle()) box->windowHandle()->setTransientParent(ow->windowHandle());
    // The box has not been shown yet, so its size is taken from the hints.
    QSize sz = box->sizeHint().expandedTo(box->minimumSizeHint());
    QRect of = ow->frameGeometry();
    // An owner centred at (500, 400) and a 300 by 100 box give a top left corner of (350, 350).
    QPoint at = of.center() - QPoint(sz.width() / 2, sz.height() / 2);
    if (QScreen* scr = ow->screen()) {
        QRect a = scr->availableGeometry();
        // Keeps the box on the owner's screen: with x running from 0 to 1919, a 300 wide box is
        // held to 0..1619. The outer max wins for a box wider than the screen, so its left edge
        // stays visible.
        at.setX(std::max(a.left(), std::min(at.x(), a.right() - sz.width())));
        at.setY(std::max(a.top(), std::min(at.y(), a.bottom() - sz.height())));
    }
    box->move(at);
}
}  // namespace

namespace uiimpl {
// Shows the box with Qt and maps the button back to a Win32 id. The calling thread does the
// disabling and enabling of the owner; the box itself runs inside runOnGuiWait.
int desktopMessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    int answer = 0;
    // With no user interface nobody can answer, so the result is IDCANCEL even for types without a
    // Cancel button.
    if (!guiReady()) return IDCANCEL;
    HWND top = owner ? GetAncestorTopLevel(owner) : nullptr;
    // Only an enabled owner of the calling thread is disabled. One that was already disabled, say
    // by an outer box, is not enabled again when this box closes.
    bool disable = top && IsWindowEnabled(top) && GetWindowThreadProcessId(top, nullptr) == GetCurrentThreadId();
    if (disable) EnableWindow(top, FALSE);
    // A null caption becomes "Error", as in Win32; an empty one stays empty.
    QString qtext = qs(text), qcap = caption ? qs(caption) : QStringLiteral("Error");
    // The lambda reads and writes locals by reference, so this call has to wait until the box is
    // closed.
    runOnGuiWait([&] {
        QMessageBox box;
        box.setText(qtext);
        box.setWindowTitle(qcap);
        switch (type & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        // Pairs each Qt button with its Win32 id, in the order added. That order is what the
        // MB_DEFBUTTON flags count by.
        std::vector<std::pair<QAbstractButton*, int>> buttons;
        auto add = [&](QMessageBox::StandardButton b, int id) { buttons.emplace_back(box.addButton(b), id); };
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: add(QMessageBox::Ok, IDOK); add(QMessageBox::Cancel, IDCANCEL); break;
        case MB_ABORTRETRYIGNORE: add(QMessageBox::Abort, IDABORT); add(QMessageBox::Retry, IDRETRY); add(QMessageBox::Ignore, IDIGNORE); break;
        case MB_YESNOCANCEL: add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); add(QMessageBox::Cancel, IDCANCEL); break;
        case MB_YESNO: add(QMessageBox::Yes, IDYES); add(QMessageBox::No, IDNO); break;
        case MB_RETRYCANCEL: add(QMessageBox::Retry, IDRETRY); add(QMessageBox::Cancel, IDCANCEL); break;
        default: add(QMessageBox::Ok, IDOK); break;
        }
        // MB_DEFBUTTON2 gives index 1 and MB_DEFBUTTON3 index 2. MB_YESNO with MB_DEFBUTTON3
        // points past its two buttons, so no default is set and Qt picks.
        size_t def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
        if (def < buttons.size()) box.setDefaultButton(static_cast<QPushButton*>(buttons[def].first));
        // Set before the box is shown, because changing window flags hides a visible widget.
        if (type & (MB_SETFOREGROUND | MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Comes after text, icon and buttons, since the size hints depend on them.
        placeOverOwner(&box, owner);
        box.exec();
        // The answer for a box dismissed without a button. MB_YESNO has no cancel, so it counts as
        // No; the loop below overrides this when a button was clicked.
        answer = (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
        for (auto& [b, id] : buttons) if (box.clickedButton() == b) answer = id;
        // A plain OK box has one possible answer, so dismissing it is also OK.
        if ((type & MB_TYPEMASK) == MB_OK && !box.clickedButton()) answer = IDOK;
    });
    // The owner may have been destroyed while the box was open, hence the IsWindow test.
    if (disable && IsWindow(top)) EnableWindow(top, TRUE);
    return answer;
}
}  // namespace uiimpl

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->m_hWnd : nullptr;
    // A main window object can still hold the handle of a destroyed window; the box then opens
    // without an owner.
    if (owner && !IsWindow(owner)) owner = nullptr;
    return MessageBox(owner, text, AfxGetApp() ? AfxGetAppName() : L"", type);
}

// ---- file dialogs ----
namespace {
// Turns a Win32 filter, pairs of strings each ended by a NUL with an empty string last, into Qt's
// form. "Text\0*.txt;*.log\0\0" becomes "Text (*.txt *.log)", and several pairs are joined with
// ";;". Without the closing empty string the loop would read past the buffer.
QString qtFilter(LPCTSTR f) {
    if (!f) return QString();
    QStringList parts;
    const wchar_t* p = f;
    while (*p) {
        QString desc = QString::fromWCharArray(p);
        p += wcslen(p) + 1;
        // A description with no pattern after it ends the list and is dropped.
        if (!*p) break;
        QString pat = QString::fromWCharArray(p).trimmed();
        p += wcslen(p) + 1;
        pat.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Both values go into one arg() call, so a "%2" inside a description is not taken for a
        // placeholder.
        parts << QStringLiteral("%1 (%2)").arg(desc.trimmed(), pat);
    }
    return parts.join(QStringLiteral(";;"));
}

// The desktop's file dialog.
bool desktopChooseFile(const OPENFILENAME& ofn, bool save, CString* path) {
    // False stands for a cancelled dialog as well as for no user interface, and *path is left
    // untouched in both cases.
    if (!guiReady()) return false;
    QString result;
    QString start = ofn.lpstrInitialDir ? qs(ofn.lpstrInitialDir) : QString();
    // The caller's buffer goes in as the proposed name: folder "/home/u" and name "a.txt" start
    // the dialog at "/home/u/a.txt".
    if (ofn.lpstrFile[0]) start = start.isEmpty() ? qs(ofn.lpstrFile) : start + QLatin1Char('/') + qs(ofn.lpstrFile);
    QString title = ofn.lpstrTitle ? qs(ofn.lpstrTitle) : QString();
    QString filter = qtFilter(ofn.lpstrFilter);
    DWORD flags = ofn.Flags;
    HWND top = ofn.hwndOwner ? GetAncestorTopLevel(ofn.hwndOwner) : nullptr;
    runOnGuiWait([&] {
        QFileDialog::Options o;
        // Qt asks before overwriting by default, Win32 only when the flag is given, so the option
        // is the flag turned round.
        if (!(flags & OFN_OVERWRITEPROMPT)) o |= QFileDialog::DontConfirmOverwrite;
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) o |= QFileDialog::DontUseNativeDialog;
        QWidget* parent = nullptr;
        if (auto t = wnd(top)) parent = t->outer.data();
        result = save ? QFileDialog::getSaveFileName(parent, title, start, filter, nullptr, o)
                      : QFileDialog::getOpenFileName(parent, title, start, filter, nullptr, o);
    });
    if (result.isEmpty()) return false;
    *path = ws(result);
    return true;
}

// Gets a path from the answerer, then finishes it in a fixed order: default extension, existence
// test, size test, copy, offsets. The offsets and the size test must see the path with its
// extension already added.
BOOL fileDialog(LPOPENFILENAME ofn, bool save) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    CString chosen;
    if (!desktopUser().chooseFile(*ofn, save, &chosen)) return FALSE;
    if (save && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        int slash = chosen.ReverseFind(L'/');
        // Only the part after the last slash is searched for a dot: with "txt", "/a.b/report"
        // becomes "/a.b/report.txt" while "report.csv" stays. Without a slash ReverseFind gives -1
        // and the whole name is searched.
        if (chosen.Mid(slash + 1).Find(L'.') < 0) { chosen += L"."; chosen += ofn->lpstrDefExt; }
    }
    // Checked here too, because a replaced answerer can name a path that does not exist.
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !QFileInfo::exists(qs(chosen))) return FALSE;
    // One more than the length, for the closing NUL: a 10 character path needs nMaxFile of at
    // least 11.
    if ((DWORD)chosen.GetLength() + 1 > ofn->nMaxFile) {
        // The buffer's first two bytes then hold the size needed, as the system does.
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = (wchar_t)(chosen.GetLength() + 1);
        return FALSE;
    }
    wcscpy(ofn->lpstrFile, chosen);
    int slash = chosen.ReverseFind(L'/');
    // For "/tmp/a.txt" the last slash is at 4 and the dot at 6, so the name starts at 5 and the
    // extension at 7.
    ofn->nFileOffset = (WORD)(slash + 1);
    int dot = chosen.ReverseFind(L'.');
    // A dot before the last slash belongs to a folder. "/a.b/c" has no extension, and the offset 6
    // then points at the closing NUL.
    ofn->nFileExtension = (WORD)(dot > slash ? dot + 1 : chosen.GetLength());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        CString t = chosen.Mid(slash + 1);
        // wcsncpy writes no NUL when the title fills the count, so the last cell is set by hand. A
        // long title is cut and the call still succeeds.
        wcsncpy(ofn->lpstrFileTitle, t, ofn->nMaxFileTitle - 1);
        ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = 0;
    }
    return TRUE;
}
}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return fileDialog(ofn, false); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return fileDialog(ofn, true); }

CFileDialog::CFileDialog(BOOL open, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter, CWnd* parent)
    : m_bOpenFileDialog(open), m_pParent(parent) {
    if (filter) {
        // Changes the "Text|*.txt||" notation into NUL-separated strings. The extra NUL makes sure
        // the list ends in an empty string even when the caller left out the last bar.
        std::wstring f = filter;
        for (auto& c : f) if (c == L'|') c = 0;
        f.push_back(0);
        m_filter = CString(f);
    }
    if (defExt) m_defExt = defExt;
    if (fileName) wcsncpy(m_file, fileName, MAX_PATH * 4 - 1);
    m_ofn.lStructSize = sizeof(m_ofn);
    // Open dialogs ask for an existing file whatever flags the caller passed; fileDialog enforces
    // that after the choice.
    m_ofn.Flags = flags | (open ? OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST : 0);
    // m_ofn points into this object's own m_file and m_defExt, so those pointers are good only as
    // long as the object lives.
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = MAX_PATH * 4;
    m_ofn.lpstrDefExt = defExt ? (LPCTSTR)m_defExt : nullptr;
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
}

INT_PTR CFileDialog::DoModal() {
    // CString keeps embedded NULs; the filter is read up to the double NUL.
    m_ofn.lpstrFilter = m_filter.IsEmpty() ? nullptr : m_filter.str().c_str();
    // m_file serves both ways: the proposed name goes in and the chosen path comes out. The
    // getters below parse it, so after a cancelled dialog they still describe the proposed name.
    m_ofn.lpstrFile = m_file;
    BOOL ok = m_bOpenFileDialog ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}
CString CFileDialog::GetPathName() const { return CString(m_file); }
CString CFileDialog::GetFileName() const { CString p(m_file); return p.Mid(p.ReverseFind(L'/') + 1); }
// Takes what follows the last dot of the name: "archive.tar.gz" gives "gz", a name without a dot
// gives an empty string.
CString CFileDialog::GetFileExt() const {
    CString n = GetFileName();
    int d = n.ReverseFind(L'.');
    return d < 0 ? CString() : n.Mid(d + 1);
}
// The counterpart of GetFileExt: "archive.tar.gz" gives "archive.tar", and ".profile" gives an
// empty title.
CString CFileDialog::GetFileTitle() const {
    CString n = GetFileName();
    int d = n.ReverseFind(L'.');
    return d < 0 ? n : n.Left(d);
}
// Empty for a bare name and also for a file directly under the root, as "/a.txt" has its slash at
// 0.
CString CFileDialog::GetFolderPath() const { CString p(m_file); int s = p.ReverseFind(L'/'); return s < 0 ? CString() : p.Left(s); }

// ---- global memory blocks (for the clipboard) ----
namespace {
// The handle of a block is its own address, which stays the same when the unique_ptr moves into
// the map.
struct Block {
    std::vector<char> data;
    int locks = 0;
};
// Guards the map and the lock counts, not the bytes: GlobalLock's pointer is used after the mutex
// is released.
std::mutex g_memMu;
std::map<HGLOBAL, std::unique_ptr<Block>>& blocks() {
    // Allocated once and not destroyed, so calls made while statics are torn down still find the
    // map.
    static auto* m = new std::map<HGLOBAL, std::unique_ptr<Block>>();
    return *m;
}
}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T n) {
    auto b = std::make_unique<Block>();
    // One zero byte more than asked: a block of size 0 still has an address, and narrow text ends
    // in a NUL. GlobalSize takes it off again, so a request for 10 stores 11 and reports 10.
    b->data.assign(n + 1, 0);
    HGLOBAL h = b.get();
    std::lock_guard<std::mutex> g(g_memMu);
    blocks()[h] = std::move(b);
    return h;
}
// Locking only counts. The block does not move, so each lock returns the same pointer, but
// GlobalFree does not look at the count and ends that pointer's life.
LPVOID GlobalLock(HGLOBAL h) {
    std::lock_guard<std::mutex> g(g_memMu);
    auto it = blocks().find(h);
    if (it == blocks().end()) return nullptr;
    ++it->second->locks;
    return it->second->data.data();
}
BOOL GlobalUnlock(HGLOBAL h) {
    std::lock_guard<std::mutex> g(g_memMu);
    auto it = blocks().find(h);
    if (it == blocks().end() || it->second->locks == 0) return FALSE;
    // TRUE means still locked. After two locks the first unlock gives TRUE and the second FALSE,
    // so FALSE is not by itself an error.
    return --it->second->locks > 0;
}
HGLOBAL GlobalFree(HGLOBAL h) {
    std::lock_guard<std::mutex> g(g_memMu);
    // Win32's reversed result: null for success, the handle itself when it was not known.
    return blocks().erase(h) ? nullptr : h;
}
SIZE_T GlobalSize(HGLOBAL h) {
    std::lock_guard<std::mutex> g(g_memMu);
    auto it = blocks().find(h);
    return it == blocks().end() ? 0 : it->second->data.size() - 1;
}

// ---- clipboard ----
namespace {
bool g_clipOpen = false;
std::vector<HGLOBAL> g_clipHanded;   // blocks handed out by GetClipboardData, freed at close
}

BOOL OpenClipboard(HWND) {
    // A second open fails until CloseClipboard, so each successful open needs its close.
    if (g_clipOpen) return FALSE;
    g_clipOpen = true;
    return TRUE;
}
BOOL CloseClipboard() {
    if (!g_clipOpen) return FALSE;
    g_clipOpen = false;
    // Handles from GetClipboardData end here; callers have to copy the text out before closing.
    for (HGLOBAL h : g_clipHanded) GlobalFree(h);
    g_clipHanded.clear();
    return TRUE;
}
BOOL EmptyClipboard() {
    if (!g_clipOpen) return FALSE;
    runOnGuiWait([] { QGuiApplication::clipboard()->clear(); });
    return TRUE;
}
BOOL IsClipboardFormatAvailable(UINT f) {
    // Only text is supported. The three formats share one answer, whether Qt has text now, and the
    // clipboard need not be open.
    if (f != CF_TEXT && f != CF_UNICODETEXT && f != CF_OEMTEXT) return FALSE;
    bool has = false;
    runOnGuiWait([&] { has = !QGuiApplication::clipboard()->text().isEmpty(); });
    return has;
}
// Builds a fresh block from Qt's text at each call. Empty text gives null, just like no text.
HANDLE GetClipboardData(UINT f) {
    if (!g_clipOpen || !guiReady()) return nullptr;
    QString t;
    runOnGuiWait([&] { t = QGuiApplication::clipboard()->text(); });
    if (t.isEmpty()) return nullptr;
    CString w = ws(t);
    HGLOBAL h;
    if (f == CF_UNICODETEXT) {
        // The size is in bytes and includes the NUL: 5 characters with a four-byte wchar_t need
        // 24.
        h = GlobalAlloc(GMEM_MOVEABLE, (w.GetLength() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(h), w.GetString(), (w.GetLength() + 1) * sizeof(wchar_t));
    } else if (f == CF_TEXT || f == CF_OEMTEXT) {
        // The narrow text can differ in length from the wide one, so the block is sized after the
        // conversion.
        std::string a = w.Ansi();
        h = GlobalAlloc(GMEM_MOVEABLE, a.size() + 1);
        std::memcpy(GlobalLock(h), a.c_str(), a.size() + 1);
    } else {
        return nullptr;
    }
    GlobalUnlock(h);
    g_clipHanded.push_back(h);
    return h;
}
// Copies the NUL-terminated text to Qt, then frees the caller's block. When null is returned the
// block still belongs to the caller.
HANDLE SetClipboardData(UINT f, HANDLE mem) {
    if (!g_clipOpen || !mem) return nullptr;
    const void* p = GlobalLock(mem);
    if (!p) return nullptr;
    QString t;
    if (f == CF_UNICODETEXT) t = QString::fromWCharArray(static_cast<const wchar_t*>(p));
    else t = qs(CString(static_cast<const char*>(p)));
    GlobalUnlock(mem);
    runOnGuiWait([&] { QGuiApplication::clipboard()->setText(t); });
    GlobalFree(mem);   // the clipboard owns the block now
    // The handle is only the sign of success; its block is already freed and must not be used.
    return mem;
}

// ---- notification-area icon ----
namespace {
std::atomic<TRAYAVAILABLEPROC> g_trayAvailable{nullptr};

// The desktop's answer, or the one that replaces it.
bool trayAvailableNow() {
    // Loaded once, so the pointer tested is the pointer called even if another thread swaps it.
    if (TRAYAVAILABLEPROC fn = g_trayAvailable) return fn();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// st is what the program asked for, icon the Qt object that shows it. The icon stays null until
// applyTray first finds a tray.
struct Tray {
    TRAYICONSTATE st;
    QSystemTrayIcon* icon = nullptr;
};
std::mutex g_trayMu;
std::map<std::pair<HWND, UINT>, Tray>& trays() {
    static auto* m = new std::map<std::pair<HWND, UINT>, Tray>();
    return *m;
}
void applyTray(std::pair<HWND, UINT> key);

// Icons added while the desktop had no tray are shown once one appears (a panel started
// after the program): without this the window would hide to a tray that never shows it.
// User-interface thread.
void showWaitingTrays() {
    if (!trayAvailableNow()) return;
    // applyTray takes g_trayMu itself, so the keys are gathered under the lock and applied after
    // it is dropped. An entry deleted in between is skipped there.
    std::vector<std::pair<HWND, UINT>> waiting;
    {
        std::lock_guard<std::mutex> g(g_trayMu);
        for (auto& [key, t] : trays())
            if (!t.st.shown) waiting.push_back(key);
    }
    for (auto& key : waiting) applyTray(key);
}

// Looks for a tray now and then while an icon waits for one. User-interface thread.
void watchForTray() {
    static QTimer* timer = nullptr;
    if (!timer) {
        timer = new QTimer();
        timer->setInterval(2000);
        QObject::connect(timer, &QTimer::timeout, [] {
            showWaitingTrays();
            std::lock_guard<std::mutex> g(g_trayMu);
            bool waits = false;
            // Polling ends once no entry waits, including when the waiting ones were deleted;
            // applyTray starts it again when needed.
            for (auto& entry : trays()) waits = waits || !entry.second.st.shown;
            if (!waits) timer->stop();
        });
    }
    // Calling start() on a running timer would begin its interval anew, and frequent icon changes
    // could keep putting the check off.
    if (!timer->isActive()) timer->start();
}

void applyTray(std::pair<HWND, UINT> key) {
    runOnGui([key] {
        std::unique_lock<std::mutex> g(g_trayMu);
        auto it = trays().find(key);
        // The entry may have been deleted between the request and this run.
        if (it == trays().end()) return;
        Tray& t = it->second;
        // A replaced availability function runs here with g_trayMu held, so it must not call tray
        // functions that take the mutex.
        if (!trayAvailableNow()) {
            t.st.shown = FALSE;
            g.unlock();
            watchForTray();
            return;
        }
        if (!t.icon) {
            t.icon = new QSystemTrayIcon();
            // Captures the key and looks the entry up again at each click, because the entry can
            // be erased while the icon still exists.
            QObject::connect(t.icon, &QSystemTrayIcon::activated, t.icon, [key](QSystemTrayIcon::ActivationReason r) {
                UINT cb;
                {
                    std::lock_guard<std::mutex> g2(g_trayMu);
                    auto i2 = trays().find(key);
                    if (i2 == trays().end()) return;
                    cb = i2->second.st.uCallbackMessage;
                }
                if (!cb) return;
                // The owner gets the icon id in wParam and a mouse message in lParam. Any
                // activation other than a double click or a context request counts as a left
                // click.
                LPARAM what = r == QSystemTrayIcon::DoubleClick ? WM_LBUTTONDBLCLK
                              : r == QSystemTrayIcon::Context   ? WM_RBUTTONUP
                                                                : WM_LBUTTONUP;
                ::PostMessage(key.first, cb, key.second, what);
            });
        }
        if (auto ic = icon(t.st.hIcon)) t.icon->setIcon(QIcon(QPixmap::fromImage(ic->img)));
        t.icon->setToolTip(qs(t.st.tip));
        t.icon->show();
        t.st.shown = TRUE;
    });
}
}  // namespace

BOOL Shell_NotifyIcon(DWORD msg, PNOTIFYICONDATA d) {
    if (!d) return FALSE;
    auto key = std::make_pair(d->hWnd, d->uID);
    std::unique_lock<std::mutex> g(g_trayMu);
    auto it = trays().find(key);
    switch (msg) {
    // Adding makes a blank entry, then falls through so that the first values are set by the same
    // code as later changes. A key already present fails.
    case NIM_ADD: {
        if (it != trays().end()) return FALSE;
        Tray t;
        t.st = TRAYICONSTATE{TRUE, d->hWnd, d->uID, 0, nullptr, CString(), FALSE};
        it = trays().emplace(key, std::move(t)).first;
        [[fallthrough]];
    }
    case NIM_MODIFY: {
        if (it == trays().end()) return FALSE;
        TRAYICONSTATE& s = it->second.st;
        if (d->uFlags & NIF_MESSAGE) s.uCallbackMessage = d->uCallbackMessage;
        if (d->uFlags & NIF_ICON) s.hIcon = d->hIcon;
        if (d->uFlags & NIF_TIP) {
            // At most 63 characters are kept, and the NUL is set by hand because wcsncpy may not
            // write one.
            wchar_t tip[64];
            wcsncpy(tip, d->szTip, 63);
            tip[63] = 0;
            s.tip = tip;
        }
        // applyTray takes the same mutex, and std::mutex cannot be locked twice by one thread.
        g.unlock();
        applyTray(key);
        // Success means the request was recorded; the icon may still be waiting for a tray.
        return TRUE;
    }
    case NIM_DELETE: {
        if (it == trays().end()) return FALSE;
        // The Qt object is fetched before the entry goes, then hidden and deleted on the
        // user-interface thread. Late clicks find no entry and are dropped.
        QSystemTrayIcon* ic = it->second.icon;
        trays().erase(it);
        g.unlock();
        if (ic) runOnGui([ic] { ic->hide(); ic->deleteLater(); });
        return TRUE;
    }
    default: return FALSE;
    }
}

void SetTrayAvailableProc(TRAYAVAILABLEPROC fn) { g_trayAvailable = fn; }

BOOL IsTrayAvailable() {
    // Without a user interface Qt cannot be asked, so only a replacement function can say yes.
    if (!guiReady()) return g_trayAvailable.load() ? g_trayAvailable.load()() : FALSE;
    bool available = false;
    runOnGuiWait([&] {
        available = trayAvailableNow();
        // Before the window hides to it, the tray shows what waited for it.
        if (available) showWaitingTrays();
    });
    return available;
}

BOOL GetTrayIconState(HWND h, UINT id, TRAYICONSTATE* out) {
    std::lock_guard<std::mutex> g(g_trayMu);
    auto it = trays().find({h, id});
    if (it == trays().end()) {
        // The output is filled for an unknown icon too, so callers can read it whatever the
        // result; a null out just tests existence.
        if (out) *out = TRAYICONSTATE{FALSE, h, id, 0, nullptr, CString(), FALSE};
        return FALSE;
    }
    if (out) *out = it->second.st;
    return TRUE;
}

// ---- opening addresses and files ----
namespace {
std::atomic<URLOPENPROC> g_urlOpen{nullptr};

// ShellExecute reports failure by a small number in place of a handle, with the details in the
// last error.
HINSTANCE shellFailure(int shellCode, DWORD error) {
    SetLastError(error);
    return (HINSTANCE)(intptr_t)shellCode;
}
}  // namespace

void SetUrlOpenProc(URLOPENPROC fn) { g_urlOpen = fn; }

// Accepts a web address or an existing plain file and refuses the rest, in this order: verb,
// arguments, target. The window and show arguments are not used.
HINSTANCE ShellExecute(HWND, LPCTSTR verb, LPCTSTR file, LPCTSTR params, LPCTSTR dir, int) {
    CString target(file ? file : L"");
    target.Trim();
    if (verb && *verb && wcscmp(verb, L"open") != 0) {
        logLine(CString(L"ShellExecute refused: verb ") + verb);
        return shellFailure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
    if (params && *params) {
        // Nothing is run with arguments: only documents and web pages are opened.
        logLine(CString(L"ShellExecute refused: arguments for ") + target);
        return shellFailure(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
    }
    QString t = qs(target);
    QUrl url;
    // Strict parsing leaves a malformed address invalid, where the tolerant mode would repair it.
    QUrl asUrl(t, QUrl::StrictMode);
    QString scheme = asUrl.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (!asUrl.isValid() || asUrl.host().isEmpty() || t.contains(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]")))) {
            logLine(CString(L"ShellExecute refused: bad address ") + target);
            return shellFailure(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
        }
        url = asUrl;
    } else {
        QString path = t;
        if (dir && *dir && QFileInfo(path).isRelative()) path = qs(dir) + QLatin1Char('/') + path;
        QFileInfo fi(path);
        bool looksLikeScheme = !scheme.isEmpty() && scheme.size() > 1;   // "C:" style drives are not schemes here
        // Schemes such as mailto or ftp stop here. So do folders, missing paths and files with
        // execute permission.
        if (looksLikeScheme || !fi.exists() || !fi.isFile() || fi.isExecutable()) {
            logLine(CString(L"ShellExecute refused: ") + target);
            return shellFailure(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
        }
        url = QUrl::fromLocalFile(fi.absoluteFilePath());
    }
    bool opened = true;
    if (URLOPENPROC fn = g_urlOpen) opened = fn(ws(url.toString()));
    else opened = desktopUser().open(ws(url.toString()));
    if (!opened) {
        logLine(CString(L"ShellExecute: no program opens ") + target);
        return shellFailure(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    }
    // Win32 callers take any value above 32 as success; there is no real instance handle to give.
    return (HINSTANCE)(intptr_t)42;
}

// ---- the desktop as the answerer ----
namespace {
// The answerer used when no other is set. beep() does not wait for the user-interface thread;
// open() has to, because it returns the outcome.
class Desktop : public DesktopUser {
public:
    int messageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) override {
        return desktopMessageBox(owner, text, caption, type);
    }
    bool chooseFile(const OPENFILENAME& ofn, bool save, CString* path) override { return desktopChooseFile(ofn, save, path); }
    int popupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) override {
        return desktopPopupMenu(menu, flags, x, y, owner);
    }
    void beep() override { runOnGui([] { QApplication::beep(); }); }
    bool open(const CString& url) override {
        QUrl u(qs(url));
        bool opened = false;
        runOnGuiWait([&] { opened = QDesktopServices::openUrl(u); });
        return opened;
    }
};
std::atomic<DesktopUser*> g_user{nullptr};
}  // namespace

namespace uiimpl {
// A replacement is not owned here, so it must outlive the calls running in it. Setting null brings
// the built-in desktop back.
DesktopUser& desktopUser() {
    static Desktop desktop;
    DesktopUser* u = g_user.load();
    return u ? *u : desktop;
}
void setDesktopUser(DesktopUser* u) { g_user.store(u); }
}  // namespace uiimpl
