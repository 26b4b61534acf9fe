// Edits, combo boxes and IP address fields over Qt's text widgets. The window
// procedure sees the keys first; what it lets pass is handed to the Qt widget.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBlock>

#include "controls_impl.h"

namespace uiimpl {

namespace {

// Work on the widgets happens on the user-interface thread; callers on other
// threads wait for it.
template <class F> auto onGuiSync(F f) -> decltype(f()) {
    using R = decltype(f());
    // A void callable has no result to store, so it needs its own branch; a variable of type void
    // would not compile.
    if constexpr (std::is_void_v<R>) {
        runOnGuiWait(f);
    } else {
        // The result type must be default-constructible. The lambda writes r through a reference,
        // which holds only because the call waits until the work is done.
        R r{};
        runOnGuiWait([&] { r = f(); });
        return r;
    }
}

// A null pointer becomes an empty string, so the message handlers can pass on lParam without a
// check of their own.
QString fromW(LPCTSTR s) { return s ? QString::fromWCharArray(s) : QString(); }

// Here n is the buffer size in characters with the terminator counted, as in WM_GETTEXT. With n =
// 4 and "hello" the buffer gets "hel" and a zero, and 3 is returned. A null buffer or n = 0 writes
// nothing.
LRESULT copyOut(const QString& s, WPARAM n, LPARAM buf) {
    if (!buf || n == 0) return 0;
    std::wstring w = s.toStdWString();
    size_t c = std::min<size_t>(w.size(), (size_t)n - 1);
    wmemcpy(reinterpret_cast<wchar_t*>(buf), w.data(), c);
    reinterpret_cast<wchar_t*>(buf)[c] = 0;
    return (LRESULT)c;
}

// GetKeyState returns a negative value while a key is down. Alt is not looked at, so forwarded
// keys carry Shift and Ctrl alone.
Qt::KeyboardModifiers keyMods() {
    Qt::KeyboardModifiers m;
    if (GetKeyState(VK_SHIFT) < 0) m |= Qt::ShiftModifier;
    if (GetKeyState(VK_CONTROL) < 0) m |= Qt::ControlModifier;
    return m;
}

// Sends a press and its release straight to the widget. sendEvent returns only after the widget
// has handled the event, so the raised t_synthKey covers both; being a counter, it also survives a
// nested call. Characters travel in text with key 0, editing keys travel in key with no text.
void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    if (!w) return;
    ++t_synthKey;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(w, &release);
    --t_synthKey;
}

// These keys produce no WM_CHAR, so WM_KEYDOWN is the one place where they can be forwarded.
// Backspace is not in the list because it arrives as character 8 and would otherwise act twice.
bool isNavKey(UINT vk) {
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_DELETE: case VK_INSERT: return true;
    default: return false;
    }
}

// Colours asked of the parent before each paint (WM_CTLCOLOREDIT / STATIC).
void applyColours(HWND h, QWidget* inner, bool readOnly) {
    // The memory DC only carries colours to the parent and back. It starts with the system
    // colours, so a parent that sets nothing leaves usable values in it.
    HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // A read-only or disabled field asks with the STATIC message, as the system's edit control
    // does.
    HBRUSH br = ctlColor(h, readOnly || !IsWindowEnabled(h) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, dc);
    COLORREF text = GetTextColor(dc);
    bool hollow = false;
    // Without a brush from the parent the background is a system colour: the button face for a
    // read-only field, the window colour otherwise.
    COLORREF bk = br ? brushColor(br, &hollow) : GetSysColor(readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
    DeleteDC(dc);
    QPalette pal = inner->palette();
    QColor base = hollow ? QColor(Qt::transparent) : qc(bk);
    // A disabled field shows grey text whatever colour the parent chose.
    QColor tc = IsWindowEnabled(h) ? qc(text) : qc(GetSysColor(COLOR_GRAYTEXT));
    // This runs from inside a paint event, and setPalette asks for another repaint. Setting it
    // only on a real difference keeps painting from triggering itself without end.
    if (pal.color(QPalette::Base) != base || pal.color(QPalette::Text) != tc) {
        pal.setColor(QPalette::Base, base);
        pal.setColor(QPalette::Text, tc);
        pal.setColor(QPalette::Window, base);
        inner->setPalette(pal);
        inner->setAutoFillBackground(false);
        // The multi-line widget draws on its viewport, so that is where the background fill has to
        // be switched off for a hollow brush.
        if (auto* pe = qobject_cast<QPlainTextEdit*>(inner)) pe->viewport()->setAutoFillBackground(!hollow);
    }
}

// Falls back to the default GUI font both when the window has no font set and when its font handle
// does not resolve.
QFont windowFont(HWND h) {
    auto w = wnd(h);
    if (w && w->font) if (auto f = font(w->font)) return f->font;
    return font(defaultGuiFont())->font;
}

class ColourFilter : public QObject {
public:
    // The handle is kept rather than the control, and parent owns the filter, so the filter goes
    // away with the widget it was made for.
    ColourFilter(HWND h, QObject* parent) : QObject(parent), m_h(h) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // Asking the parent for colours runs its code in the middle of a paint; m_busy stops a
        // paint caused by that from asking again.
        if (e->type() == QEvent::Paint && !m_busy && onGui()) {
            m_busy = true;
            QWidget* w = qobject_cast<QWidget*>(o);
            // For a multi-line edit the filter sits on the viewport, but the palette belongs to
            // the text widget, which is the viewport's parent.
            if (auto* vp = qobject_cast<QPlainTextEdit*>(w ? w->parentWidget() : nullptr)) w = vp;
            if (w) applyColours(m_h, w, (GetWindowLongPtr(m_h, GWL_STYLE) & ES_READONLY) != 0);
            m_busy = false;
        }
        // Returning false lets the paint go on, now with the fresh palette.
        return false;
    }
private:
    HWND m_h;
    bool m_busy = false;
};

}  // namespace

// ---- edits ----
struct EditCtl : Control {
    // attach fills either line or multi, depending on ES_MULTILINE, and the other stays null.
    // QPointer turns null when Qt deletes the widget, so inner() then gives null and text() an
    // empty string.
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> multi;
    // Counted in QString units. A single-line field enforces it through setMaxLength, a multi-line
    // field in changed().
    UINT limit = 30000;
    // Number of change notifications to the parent now running inside each other; changed() uses
    // it to end a recursion.
    int depth = 0;
    // True while WM_SETTEXT writes into the widget, so that changed() can tell the program's text
    // from the user's.
    bool settingText = false;
    // Kept for EM_GETPASSWORDCHAR. What appears on screen comes from Qt's password echo mode, not
    // from this character.
    wchar_t pwChar = 0x25CF;
    // Set by every pass through changed(), and cleared by WM_SETTEXT and EM_SETMODIFY.
    bool modified = false;

    QWidget* inner() const { return line ? static_cast<QWidget*>(line.data()) : static_cast<QWidget*>(multi.data()); }
    QString text() const { return line ? line->text() : multi ? multi->toPlainText() : QString(); }

    // The text goes in before textChanged is connected, so filling the new widget sends the parent
    // no notifications. styleChanged and layout come last because they work on the widget created
    // here.
    void attach(WndData* w) override {
        HWND h = w->hwnd;
        DWORD s = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
        wchar_t buf[4096];
        ::GetWindowText(h, buf, 4096);
        QString initial = QString::fromWCharArray(buf);
        QWidget* in;
        if (s & ES_MULTILINE) {
            multi = new QPlainTextEdit(w->host);
            multi->setPlainText(initial);
            multi->setVerticalScrollBarPolicy((s & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            multi->setHorizontalScrollBarPolicy((s & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            // A field that can scroll sideways keeps long lines whole; otherwise lines wrap at the
            // width of the widget.
            multi->setLineWrapMode((s & (WS_HSCROLL | ES_AUTOHSCROLL)) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
            multi->setContextMenuPolicy(Qt::NoContextMenu);
            multi->viewport()->installEventFilter(new ColourFilter(h, multi));
            // The lambda holds only the window handle. changed() looks the control up again, so a
            // signal for a window that is no longer known does nothing.
            QObject::connect(multi, &QPlainTextEdit::textChanged, multi, [h] { EditCtl::changed(h); });
            in = multi;
        } else {
            line = new QLineEdit(w->host);
            line->setText(initial);
            // setText leaves the caret at the end, which would show the tail of a long text;
            // position 0 shows its beginning.
            line->setCursorPosition(0);
            line->setMaxLength(32767);
            line->setContextMenuPolicy(Qt::NoContextMenu);
            line->installEventFilter(new ColourFilter(h, line));
            QObject::connect(line, &QLineEdit::textChanged, line, [h] { EditCtl::changed(h); });
            in = line;
        }
        in->setFont(windowFont(h));
        // Qt focus given to the host lands in the text widget, so the host never has to hold it
        // itself.
        w->host->setFocusProxy(in);
        w->host->setInnerFilter(in);
        // ClickFocus keeps the widget out of Qt's own Tab order.
        in->setFocusPolicy(Qt::ClickFocus);
        styleChanged(w);
        layout(w);
        in->show();
    }
    void layout(WndData* w) override {
        if (QWidget* in = inner()) in->setGeometry(QRect(QPoint(), w->clientSize()));
        if (QWidget* in = inner()) in->setFont(windowFont(w->hwnd));
    }
    void enabledChanged(WndData* w) override { if (QWidget* in = inner()) in->setEnabled(w->enabled); }
    // Reads the live window style, so a handler that changes a style bit must store it with
    // SetWindowLongPtr before calling this.
    void styleChanged(WndData* w) override {
        DWORD s = (DWORD)GetWindowLongPtr(w->hwnd, GWL_STYLE);
        DWORD ex = (DWORD)GetWindowLongPtr(w->hwnd, GWL_EXSTYLE);
        bool framed = (s & WS_BORDER) || (ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        if (line) {
            line->setReadOnly(s & ES_READONLY);
            line->setEchoMode((s & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
            line->setAlignment((s & ES_CENTER) ? Qt::AlignHCenter : (s & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
            line->setFrame(framed);
            // WM_CHAR already turns away typed non-digits; the validator covers what reaches the
            // widget by another way, such as a paste. The pattern accepts an empty text, so the
            // field can be cleared. The line edit owns the validator.
            if (s & ES_NUMBER) line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), line));
        }
        if (multi) {
            multi->setReadOnly(s & ES_READONLY);
            multi->setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
            // A bare field (no frame, no scroll bar) puts its lines right at its edges, so a field
            // sized by its lines shows them all.
            if (!framed && !(s & (WS_VSCROLL | WS_HSCROLL))) multi->document()->setDocumentMargin(0);
        }
        if (QWidget* in = inner()) in->update();
    }

    static void changed(HWND h);
};

// The kind is checked before the cast, because ctl may hold another control type. Null means no
// such window, another kind or no control yet, and callers must test for it.
static EditCtl* ectl(HWND h) {
    auto w = wnd(h);
    return w && w->kind == WKind::Edit ? static_cast<EditCtl*>(w->ctl.get()) : nullptr;
}

// Runs after each text change in the widget: trims a multi-line text to the limit, copies the text
// to the window, then tells the parent. The parent's code may change the text again or destroy the
// window, which the checks further down allow for.
void EditCtl::changed(HWND h) {
    EditCtl* e = ectl(h);
    if (!e) return;
    QString t = e->text();
    if (e->multi && (UINT)t.size() > e->limit) {
        // The limit holds for the multi-line field too.
        QSignalBlocker b(e->multi);
        // setPlainText sends the caret to the start, so its position is taken first and put back,
        // moved to the limit if it lay beyond. With a limit of 10 and the caret at 12 it ends at
        // 10.
        QTextCursor c = e->multi->textCursor();
        e->multi->setPlainText(t.left((int)e->limit));
        c.setPosition(std::min<int>(c.position(), (int)e->limit));
        e->multi->setTextCursor(c);
        notifyParent(h, EN_MAXTEXT);
        t = e->text();
    }
    // Keeps the window's own text equal to the widget's; it is the same text that attach starts
    // from.
    std::wstring ws = t.toStdWString();
    ::SetWindowText(h, ws.c_str());
    e->modified = true;
    // A parent that sets the text from its EN_CHANGE handler comes back here through the widget's
    // signal. Depths 0 to 8 still notify, so the chain ends after nine nested rounds.
    if (e->depth > 8) return;
    // Text set by the program raises no EN_UPDATE or EN_CHANGE in a multi-line field, while a
    // single-line field does notify, as with the system's edit control.
    if (e->settingText && e->multi) return;
    ++e->depth;
    notifyParent(h, EN_UPDATE);
    // The handler of EN_UPDATE may have destroyed the window.
    if (IsWindow(h)) notifyParent(h, EN_CHANGE);
    // Looked up anew, because e may be gone after the notifications; the counter is touched only
    // if the same control is still there.
    if (ectl(h) == e) --e->depth;
}

LRESULT CALLBACK editProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    EditCtl* e = ectl(h);
    // Messages that arrive before the control is attached, or before the GUI is ready, get the
    // default handling, so the code below can rely on e.
    if (!e || !guiReady()) return defProc(h, msg, wp, lp);
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    switch (msg) {
    case WM_SETTEXT: {
        QString t = fromW((LPCTSTR)lp);
        onGuiSync([&] {
            e->settingText = true;
            if (e->line) {
                if (e->line->text() == t) EditCtl::changed(h);   // the system notifies even without a change
                else e->line->setText(t);
                e->line->setCursorPosition(0);
            } else if (e->multi) {
                e->multi->setPlainText(t);
            }
            e->settingText = false;
            // Must come after the text is set: the textChanged signal runs changed() at once, and
            // that marks the field as modified.
            e->modified = false;
        });
        std::wstring w = t.toStdWString();
        ::SetWindowText(h, w.c_str());
        return TRUE;
    }
    case WM_GETTEXT: return copyOut(onGuiSync([&] { return e->text(); }), wp, lp);
    // Counts after conversion to wchar_t, the same unit copyOut uses, so the length and the copied
    // text agree even where wchar_t is 32 bits wide and a surrogate pair becomes one character.
    case WM_GETTEXTLENGTH: return (LRESULT)onGuiSync([&] { return e->text(); }).toStdWString().size();
    case WM_SETFONT: {
        // The default procedure goes first, since windowFont reads the font kept with the window.
        LRESULT r = defProc(h, msg, wp, lp);
        onGuiSync([&] { if (QWidget* in = e->inner()) in->setFont(windowFont(h)); });
        return r;
    }
    case EM_LIMITTEXT:
        // Zero stands for practically no limit. EM_GETLIMITTEXT returns the value stored here,
        // though a single-line widget is held to 32767.
        e->limit = wp ? (UINT)wp : 0x7FFFFFFE;
        onGuiSync([&] { if (e->line) e->line->setMaxLength((int)std::min<UINT>(e->limit, 32767)); });
        return 0;
    case EM_GETLIMITTEXT: return e->limit;
    case EM_GETSEL: {
        auto sel = onGuiSync([&] {
            std::pair<int, int> r{0, 0};
            if (e->line) {
                // Without a selection both ends are the caret position, which is how callers find
                // the caret.
                if (e->line->hasSelectedText()) r = {e->line->selectionStart(), e->line->selectionEnd()};
                else r = {e->line->cursorPosition(), e->line->cursorPosition()};
            } else if (e->multi) {
                QTextCursor c = e->multi->textCursor();
                r = {c.selectionStart(), c.selectionEnd()};
            }
            return r;
        });
        if (wp) *reinterpret_cast<DWORD*>(wp) = (DWORD)sel.first;
        if (lp) *reinterpret_cast<DWORD*>(lp) = (DWORD)sel.second;
        // The return value has 16 bits for each end, so larger positions are capped: 70000 comes
        // back as 65535. The full numbers go out through the two optional pointers.
        return MAKELRESULT(std::min(sel.first, 0xFFFF), std::min(sel.second, 0xFFFF));
    }
    case EM_SETSEL:
        onGuiSync([&] {
            int n = e->text().size();
            int s = (int)(INT_PTR)wp, en = (int)lp;
            // A negative start drops the selection and leaves the caret where it is.
            if (s < 0) { s = en = (e->line ? e->line->cursorPosition() : e->multi->textCursor().position()); }
            // A negative end means the end of the text, so 0 and -1 select everything: with 10
            // characters s is 0 and en becomes 10.
            if (en < 0 || en > n) en = n;
            if (s > n) s = n;
            if (e->line) {
                if (s == en) e->line->setCursorPosition(s);
                else e->line->setSelection(s, en - s);
            } else if (e->multi) {
                QTextCursor c = e->multi->textCursor();
                // The first call sets the anchor, the second moves only the caret, so the caret
                // ends at en even when en lies before s.
                c.setPosition(s);
                c.setPosition(en, QTextCursor::KeepAnchor);
                e->multi->setTextCursor(c);
            }
        });
        return 0;
    case EM_REPLACESEL: {
        QString t = fromW((LPCTSTR)lp);
        onGuiSync([&] {
            // Both widgets replace the selected text, or insert at the caret when nothing is
            // selected.
            if (e->line) e->line->insert(t);
            else if (e->multi) e->multi->insertPlainText(t);
        });
        return 0;
    }
    case EM_SCROLLCARET:
        onGuiSync([&] { if (e->multi) e->multi->ensureCursorVisible(); });
        return TRUE;
    case EM_SETREADONLY:
        // The style bit is stored first because styleChanged reads it back from the window.
        SetWindowLongPtr(h, GWL_STYLE, (LONG_PTR)(wp ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        onGuiSync([&] {
            auto w = wnd(h);
            if (w) e->styleChanged(w.get());
        });
        ::InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        e->pwChar = (wchar_t)wp;
        // Any non-zero character switches to password display and zero switches back; styleChanged
        // then takes the echo mode from the stored style.
        SetWindowLongPtr(h, GWL_STYLE, (LONG_PTR)(wp ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
        onGuiSync([&] { auto w = wnd(h); if (w) e->styleChanged(w.get()); });
        return 0;
    case EM_GETPASSWORDCHAR: return (style & ES_PASSWORD) ? e->pwChar : 0;
    case EM_GETMODIFY: return e->modified;
    case EM_SETMODIFY: e->modified = wp != 0; return 0;
    case EM_CANUNDO: return onGuiSync([&] { return e->line ? e->line->isUndoAvailable() : e->multi->document()->isUndoAvailable(); });
    case EM_UNDO: case WM_UNDO: onGuiSync([&] { if (e->line) e->line->undo(); else e->multi->undo(); }); return TRUE;
    case EM_EMPTYUNDOBUFFER: onGuiSync([&] { if (e->multi) e->multi->document()->clearUndoRedoStacks(); }); return 0;
    case EM_SETMARGINS:
        onGuiSync([&] {
            // Starts from the present margins, so a side whose flag is not set in wParam keeps its
            // value. The left margin is in the low word and the right one in the high word.
            QMargins m = e->line ? e->line->textMargins() : QMargins();
            if (wp & EC_LEFTMARGIN) m.setLeft(LOWORD(lp));
            if (wp & EC_RIGHTMARGIN) m.setRight(HIWORD(lp));
            if (e->line) e->line->setTextMargins(m);
        });
        return 0;
    // In this and the following line messages a line is a text block, that is, the text up to a
    // line break. Rows that come from wrapping are not counted.
    case EM_GETLINECOUNT: return onGuiSync([&] { return e->multi ? e->multi->document()->blockCount() : 1; });
    case EM_LINEINDEX:
        return onGuiSync([&] {
            if (!e->multi) return 0;
            int line = (int)(INT_PTR)wp;
            if (line < 0) line = e->multi->textCursor().blockNumber();
            QTextBlock b = e->multi->document()->findBlockByNumber(line);
            return b.isValid() ? b.position() : -1;
        });
    case EM_LINELENGTH:
        return onGuiSync([&] {
            if (!e->multi) return (int)e->text().size();
            // wParam is a character position inside the wanted line, not a line number.
            int pos = (int)(INT_PTR)wp;
            QTextBlock b = pos < 0 ? e->multi->textCursor().block() : e->multi->document()->findBlock(pos);
            // A block's length includes its end mark, hence the minus one. In "ab\ncd" position 4
            // falls in the second block, whose length is 3, so the result is 2.
            return b.isValid() ? b.length() - 1 : 0;
        });
    case EM_LINEFROMCHAR:
        return onGuiSync([&] {
            if (!e->multi) return 0;
            int pos = (int)(INT_PTR)wp;
            QTextBlock b = pos < 0 ? e->multi->textCursor().block() : e->multi->document()->findBlock(pos);
            return b.isValid() ? b.blockNumber() : 0;
        });
    case EM_GETFIRSTVISIBLELINE:
        return onGuiSync([&] { return e->multi ? e->multi->cursorForPosition(QPoint(0, 0)).blockNumber() : 0; });
    case WM_CUT: onGuiSync([&] { if (e->line) e->line->cut(); else e->multi->cut(); }); return 0;
    case WM_COPY: onGuiSync([&] { if (e->line) e->line->copy(); else e->multi->copy(); }); return 0;
    case WM_PASTE: onGuiSync([&] { if (e->line) e->line->paste(); else e->multi->paste(); }); return 0;
    case WM_CLEAR: onGuiSync([&] { if (e->line) e->line->del(); else e->multi->textCursor().removeSelectedText(); }); return 0;
    case WM_GETDLGCODE: {
        LRESULT c = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        // Enter is claimed only by a multi-line field with ES_WANTRETURN, and only when the
        // question is about Enter itself. In other cases the dialog keeps it for its default
        // button.
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN) && wp == VK_RETURN) c |= DLGC_WANTALLKEYS;
        return c;
    }
    case WM_KEYDOWN: {
        UINT vk = (UINT)wp;
        // Every other key is left for WM_CHAR; forwarding it here as well would insert the
        // character twice.
        if (isNavKey(vk)) {
            int key = qtKeyFromVk(vk);
            onGuiSync([&] { sendKey(e->inner(), key, keyMods()); });
        }
        return 0;
    }
    case WM_CHAR: {
        wchar_t ch = (wchar_t)wp;
        onGuiSync([&] {
            QWidget* in = e->inner();
            if (!in) return;
            switch (ch) {
            // Ctrl with a letter arrives as the letter's place in the alphabet: 1 is Ctrl+A, 3
            // Ctrl+C, 22 Ctrl+V, 24 Ctrl+X and 26 Ctrl+Z. Paste and cut are skipped in a read-only
            // field.
            case 1: if (e->line) e->line->selectAll(); else e->multi->selectAll(); return;
            case 3: if (e->line) e->line->copy(); else e->multi->copy(); return;
            case 22: if (!(style & ES_READONLY)) { if (e->line) e->line->paste(); else e->multi->paste(); } return;
            case 24: if (!(style & ES_READONLY)) { if (e->line) e->line->cut(); else e->multi->cut(); } return;
            case 26: if (e->line) e->line->undo(); else e->multi->undo(); return;
            case 8: sendKey(in, Qt::Key_Backspace, Qt::NoModifier); return;
            case '\r':
                // Enter arrives as a carriage return, while the Qt document breaks lines at a line
                // feed. A single-line field ignores the key.
                if (e->multi && !(style & ES_READONLY)) e->multi->insertPlainText(QStringLiteral("\n"));
                return;
            case '\n': case '\t': case 0x1B: return;
            default:
                if (ch < 32) return;
                // Only the ASCII digits count as numbers here; other characters are refused with a
                // beep.
                if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) { MessageBeep(0); return; }
                // With key 0 the widget takes the character from the event's text, so no virtual
                // key has to be found for it.
                sendKey(in, 0, Qt::NoModifier, QString(QChar((char16_t)ch)));
            }
        });
        return 0;
    }
    // Nothing to forward, since sendKey sends the release together with the press.
    case WM_KEYUP: return 0;
    case WM_SETFOCUS: notifyParent(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notifyParent(h, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: ::SetFocus(h); return 0;
    case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: case WM_RBUTTONUP: return 0;
    case WM_PAINT: return defProc(h, msg, wp, lp);
    // Reports the background as done, because the Qt widget fills its own area.
    case WM_ERASEBKGND: return 1;
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- combo boxes ----
struct ComboCtl : Control {
    QPointer<QComboBox> box;
    int limit = 0;
    void attach(WndData* w) override {
        HWND h = w->hwnd;
        DWORD s = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
        box = new QComboBox(w->host);
        // The combo style is a two-bit number and not a set of flags: CBS_DROPDOWNLIST is 3 and
        // contains the bits of both others. So it is masked and compared, and only that style gets
        // no edit field.
        box->setEditable((s & 3) == CBS_DROPDOWN || (s & 3) == CBS_SIMPLE);
        // Without this, Enter in the edit field would add the typed text to the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setFont(windowFont(h));
        box->setFocusPolicy(Qt::ClickFocus);
        w->host->setFocusProxy(box);
        w->host->setInnerFilter(box);
        // Qt emits activated only when the user picks an entry, so a selection made by
        // CB_SETCURSEL raises no notification.
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), box, [h](int) {
            notifyParent(h, CBN_SELCHANGE);
            notifyParent(h, CBN_SELENDOK);
        });
        if (box->lineEdit()) {
            box->lineEdit()->installEventFilter(w->host);
            // textEdited stays silent for text set by code, so WM_SETTEXT causes no
            // CBN_EDITCHANGE, while keys forwarded by comboProc do.
            QObject::connect(box->lineEdit(), &QLineEdit::textEdited, box, [h](const QString&) {
                notifyParent(h, CBN_EDITUPDATE);
                notifyParent(h, CBN_EDITCHANGE);
            });
        }
        layout(w);
        box->show();
    }
    void layout(WndData* w) override {
        if (box) {
            box->setGeometry(QRect(QPoint(), w->clientSize()));
            box->setFont(windowFont(w->hwnd));
        }
    }
    void enabledChanged(WndData* w) override { if (box) box->setEnabled(w->enabled); }
};

static ComboCtl* cctl(HWND h) {
    auto w = wnd(h);
    return w && w->kind == WKind::Combo ? static_cast<ComboCtl*>(w->ctl.get()) : nullptr;
}

LRESULT CALLBACK comboProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ComboCtl* c = cctl(h);
    if (!c || !guiReady()) return defProc(h, msg, wp, lp);
    DWORD style = (DWORD)GetWindowLongPtr(h, GWL_STYLE);
    // Reads the widget, so it has to be called inside onGuiSync. It also answers false when the
    // box is gone.
    auto valid = [&](int i) { return c->box && i >= 0 && i < c->box->count(); };
    switch (msg) {
    case CB_ADDSTRING: case CB_INSERTSTRING: {
        QString t = fromW((LPCTSTR)lp);
        return onGuiSync([&]() -> LRESULT {
            if (!c->box) return CB_ERR;
            int i;
            if (msg == CB_ADDSTRING && (style & CBS_SORT)) {
                // Finds the first entry that sorts after the new text, ignoring case, so equal
                // texts keep the order in which they were added. With "Apple" and "Pear" in the
                // list, "apple" goes in at 1. The walk relies on the list being sorted already.
                i = 0;
                while (i < c->box->count() && QString::compare(c->box->itemText(i), t, Qt::CaseInsensitive) <= 0) ++i;
            } else if (msg == CB_ADDSTRING || (int)(INT_PTR)wp < 0) {
                // CB_ADDSTRING without sorting and CB_INSERTSTRING with a negative index both
                // append; an index past the end is cut to the end below.
                i = c->box->count();
            } else {
                i = std::min((int)wp, c->box->count());
            }
            int cur = c->box->currentIndex();
            QSignalBlocker b(c->box);
            // The entry's data starts at 0, so CB_GETITEMDATA has a defined answer before any
            // CB_SETITEMDATA.
            c->box->insertItem(i, t, QVariant((qulonglong)0));
            // Qt selects the first entry put into an empty box by itself; this restores the state
            // of no selection.
            if (cur < 0) c->box->setCurrentIndex(-1);
            return i;
        });
    }
    case CB_DELETESTRING:
        return onGuiSync([&]() -> LRESULT {
            if (!valid((int)wp)) return CB_ERR;
            QSignalBlocker b(c->box);
            c->box->removeItem((int)wp);
            return c->box->count();
        });
    case CB_RESETCONTENT: onGuiSync([&] { if (c->box) { QSignalBlocker b(c->box); c->box->clear(); } }); return CB_OKAY;
    case CB_GETCOUNT: return onGuiSync([&] { return c->box ? c->box->count() : 0; });
    case CB_GETCURSEL: return onGuiSync([&] { return c->box ? c->box->currentIndex() : -1; });
    case CB_SETCURSEL:
        return onGuiSync([&]() -> LRESULT {
            if (!c->box) return CB_ERR;
            QSignalBlocker b(c->box);
            int i = (int)(INT_PTR)wp;
            // An index outside the list, -1 included, clears the selection and returns CB_ERR, so
            // that result is normal when a caller clears on purpose.
            if (!valid(i)) { c->box->setCurrentIndex(-1); return CB_ERR; }
            c->box->setCurrentIndex(i);
            return i;
        });
    case CB_GETLBTEXT:
        return onGuiSync([&]() -> LRESULT {
            if (!valid((int)wp) || !lp) return CB_ERR;
            std::wstring t = c->box->itemText((int)wp).toStdWString();
            // Copies the terminator too and knows nothing of the buffer's size: the caller must
            // provide CB_GETLBTEXTLEN plus one characters.
            wmemcpy(reinterpret_cast<wchar_t*>(lp), t.c_str(), t.size() + 1);
            return (LRESULT)t.size();
        });
    case CB_GETLBTEXTLEN:
        return onGuiSync([&]() -> LRESULT { return valid((int)wp) ? (LRESULT)c->box->itemText((int)wp).toStdWString().size() : CB_ERR; });
    case CB_GETITEMDATA:
        return onGuiSync([&]() -> LRESULT { return valid((int)wp) ? (LRESULT)c->box->itemData((int)wp).toULongLong() : CB_ERR; });
    case CB_SETITEMDATA:
        return onGuiSync([&]() -> LRESULT {
            if (!valid((int)wp)) return CB_ERR;
            c->box->setItemData((int)wp, QVariant((qulonglong)lp));
            return CB_OKAY;
        });
    case CB_FINDSTRING: case CB_FINDSTRINGEXACT: case CB_SELECTSTRING: {
        QString t = fromW((LPCTSTR)lp);
        return onGuiSync([&]() -> LRESULT {
            if (!c->box) return CB_ERR;
            int n = c->box->count();
            int start = (int)(INT_PTR)wp;
            // The search begins after the given entry, wraps round and ends with that entry
            // itself. With four entries and start 1 the order is 2, 3, 0, 1; with start -1 it is
            // 0, 1, 2, 3.
            for (int k = 1; k <= n; ++k) {
                int i = (start + k) % std::max(1, n);
                if (start < 0) i = k - 1;
                QString it = c->box->itemText(i);
                bool hit = msg == CB_FINDSTRINGEXACT ? QString::compare(it, t, Qt::CaseInsensitive) == 0
                                                     : it.startsWith(t, Qt::CaseInsensitive);
                if (hit) {
                    // CB_SELECTSTRING shares the prefix search and also selects the hit. When
                    // nothing matches, the selection stays as it was.
                    if (msg == CB_SELECTSTRING) { QSignalBlocker b(c->box); c->box->setCurrentIndex(i); }
                    return i;
                }
            }
            return CB_ERR;
        });
    }
    case CB_LIMITTEXT:
        c->limit = (int)wp;
        // Zero lifts the limit back to 32767, Qt's default for a line edit. A box without an edit
        // field has nothing to limit.
        onGuiSync([&] { if (c->box && c->box->lineEdit()) c->box->lineEdit()->setMaxLength(wp ? (int)wp : 32767); });
        return TRUE;
    case CB_SHOWDROPDOWN:
        onGuiSync([&] { if (c->box) { if (wp) c->box->showPopup(); else c->box->hidePopup(); } });
        return TRUE;
    case CB_GETDROPPEDSTATE: return FALSE;
    case CB_SETDROPPEDWIDTH: return (LRESULT)wp;
    case CB_SETITEMHEIGHT: return 0;
    case CB_GETITEMHEIGHT: return onGuiSync([&] { return c->box ? c->box->fontMetrics().height() + 2 : 16; });
    case WM_SETTEXT: {
        QString t = fromW((LPCTSTR)lp);
        onGuiSync([&] {
            if (!c->box) return;
            if (c->box->isEditable()) c->box->setEditText(t);
            else {
                // A plain drop-down list cannot show text of its own, so the text selects the
                // entry equal to it, ignoring case. Without such an entry the selection stays.
                int i = c->box->findText(t, Qt::MatchFixedString);
                if (i >= 0) { QSignalBlocker b(c->box); c->box->setCurrentIndex(i); }
            }
        });
        std::wstring w = t.toStdWString();
        ::SetWindowText(h, w.c_str());
        return TRUE;
    }
    case WM_GETTEXT: return copyOut(onGuiSync([&] { return c->box ? c->box->currentText() : QString(); }), wp, lp);
    case WM_GETTEXTLENGTH: return (LRESULT)onGuiSync([&] { return c->box ? c->box->currentText() : QString(); }).toStdWString().size();
    case WM_SETFONT: {
        LRESULT r = defProc(h, msg, wp, lp);
        onGuiSync([&] { if (c->box) c->box->setFont(windowFont(h)); });
        return r;
    }
    case WM_KEYDOWN: {
        int key = qtKeyFromVk((UINT)wp);
        // Enter and Escape are forwarded here; their characters 13 and 27 are dropped under
        // WM_CHAR, so they act once.
        if (key && (isNavKey((UINT)wp) || wp == VK_RETURN || wp == VK_ESCAPE))
            onGuiSync([&] { sendKey(c->box->lineEdit() ? (QWidget*)c->box->lineEdit() : (QWidget*)c->box.data(), key, keyMods()); });
        return 0;
    }
    case WM_CHAR: {
        wchar_t ch = (wchar_t)wp;
        // Of the control characters only Backspace goes through.
        if (ch >= 32 || ch == 8)
            onGuiSync([&] {
                // A box without an edit field ignores typed characters.
                if (c->box && c->box->lineEdit()) {
                    if (ch == 8) sendKey(c->box->lineEdit(), Qt::Key_Backspace, Qt::NoModifier);
                    else sendKey(c->box->lineEdit(), 0, Qt::NoModifier, QString(QChar((char16_t)ch)));
                }
            });
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: notifyParent(h, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notifyParent(h, CBN_KILLFOCUS); return 0;
    case WM_ERASEBKGND: return 1;
    default: return defProc(h, msg, wp, lp);
    }
}

// ---- IP address fields ----
// Typing follows the system's address field: a third digit moves on to the next field, "."
// moves on unless the field is empty or the field was just left by a third digit, Backspace
// at a field's start goes back, a pasted "a.b.c.d" fills all four, values above 255 become 255.
class IpFieldFilter : public QObject {
public:
    IpFieldFilter(HWND h, int i, QObject* parent) : QObject(parent), m_h(h), m_i(i) {}
    // Only watches the events and never consumes them; the field still handles its own clicks and
    // focus.
    bool eventFilter(QObject*, QEvent* e) override;
private:
    HWND m_h;
    int m_i;
};

struct IpCtl : Control {
    QPointer<QLineEdit> f[4];
    // The permitted range of each field, set by IPM_SETRANGE. fieldDone applies it when a field is
    // finished, not while the user types.
    int lo[4] = {0, 0, 0, 0}, hi[4] = {255, 255, 255, 255};
    // Index of the current field, always 0 to 3, and still valid when the control has no focus.
    int cur = 0;
    bool movedOn = false;   // the last key filled a field and moved on
    // The text each field had when it was last reported or set by address. fieldDone compares with
    // it, so an unchanged field is not reported again.
    QString before[4];
    void attach(WndData* w) override {
        HWND h = w->hwnd;
        for (int i = 0; i < 4; ++i) {
            f[i] = new QLineEdit(w->host);
            f[i]->setFrame(false);
            f[i]->setAlignment(Qt::AlignHCenter);
            f[i]->setMaxLength(3);
            // The pattern allows an empty field and values up to 999; digit, paste and fieldDone
            // bring them down to 255.
            f[i]->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), f[i]));
            f[i]->setFont(windowFont(h));
            f[i]->setContextMenuPolicy(Qt::NoContextMenu);
            w->host->setInnerFilter(f[i]);
            f[i]->installEventFilter(new ColourFilter(h, f[i]));
            f[i]->installEventFilter(new IpFieldFilter(h, i, f[i]));
            QObject::connect(f[i], &QLineEdit::textChanged, f[i], [h](const QString&) { notifyParent(h, EN_CHANGE); });
            // Also fires when a field loses the focus. focusField may have reported that field
            // already, in which case fieldDone finds nothing new and returns.
            QObject::connect(f[i], &QLineEdit::editingFinished, f[i], [h, i] { if (auto* c = ipctl(h)) c->fieldDone(h, i); });
            f[i]->show();
        }
        w->host->setFocusProxy(f[0]);
        layout(w);
    }
    void layout(WndData* w) override {
        QSize s = w->clientSize();
        int cw = s.width() / 4;
        // Three digits must fit a narrow field: a smaller face where they would not.
        QFont font = windowFont(w->hwnd);
        // The 5 is the gap that the geometry below leaves between fields. A control 160 wide gives
        // cw = 40, fields of 35 and room for 31 pixels of text.
        int room = cw - 5 - 4;   // the line edit keeps two pixels each side
        for (int n = 0; n < 8 && QFontMetrics(font).horizontalAdvance(QStringLiteral("255")) > room; ++n) {
            // Qt reports a pixel size of -1 for a font sized in points, so each unit has its own
            // step and its own lower bound. At most eight steps are taken.
            if (font.pixelSize() > 7) font.setPixelSize(font.pixelSize() - 1);
            else if (font.pixelSize() < 0 && font.pointSizeF() > 5.5) font.setPointSizeF(font.pointSizeF() - 0.5);
            else break;
        }
        for (int i = 0; i < 4; ++i)
            if (f[i]) {
                f[i]->setFont(font);
                // With cw = 40 the first field covers 2 to 36 and the next starts at 42; WM_PAINT
                // draws the dot in the strip between them.
                f[i]->setGeometry(i * cw + 2, 2, cw - 5, std::max(0, s.height() - 4));
            }
    }
    void enabledChanged(WndData* w) override { for (auto& x : f) if (x) x->setEnabled(w->enabled); }
    // The window's focus goes to the current field.
    void setCurrent(int i) {
        // The note about a filled field belongs to one field only, so any change of field drops
        // it.
        if (i != cur) movedOn = false;
        cur = i;
        // Later focus requests to the host go straight to this field.
        if (f[i] && f[i]->parentWidget()) f[i]->parentWidget()->setFocusProxy(f[i]);
    }
    // The field with the caret: the one with the keyboard focus, else the last one used.
    int current() {
        // Qt's focus is trusted over cur, which may lag behind when the focus moved without
        // focusField.
        QWidget* fw = QApplication::focusWidget();
        for (int k = 0; k < 4; ++k)
            if (fw && f[k] == fw) { cur = k; break; }
        return cur;
    }
    void focusField(HWND h, int i, bool atEnd = false) {
        if (i < 0 || i > 3 || !f[i]) return;
        // The field being left is corrected and reported while cur still names it, before the
        // focus moves.
        if (i != cur) fieldDone(h, cur);
        setCurrent(i);
        f[i]->setFocus();
        // The caret goes to the end when the user comes from the right or by a click; otherwise
        // the whole text is selected, so the next digit replaces it.
        if (atEnd) f[i]->setCursorPosition((int)f[i]->text().size());
        else f[i]->selectAll();
    }
    void fieldDone(HWND h, int i) {
        if (i < 0 || i > 3 || !f[i]) return;
        QString t = f[i]->text();
        if (t == before[i]) return;
        NMIPADDRESS nm{};
        nm.iField = i;
        // An empty field is reported as -1 and stays empty; the range does not turn it into a
        // number.
        nm.iValue = t.isEmpty() ? -1 : t.toInt();
        // With a range of 10 to 50, "99" becomes 50 and "7" becomes 10.
        if (nm.iValue > hi[i]) nm.iValue = hi[i];
        if (nm.iValue >= 0 && nm.iValue < lo[i]) nm.iValue = lo[i];
        notifyParentNM(h, IPN_FIELDCHANGED, &nm.hdr);
        // Taken from nm after the notification, because the parent may put another value into
        // iValue. The result is capped at 255 again for that reason.
        QString v = nm.iValue < 0 ? QString() : QString::number(std::min(255, nm.iValue));
        // Signals are blocked so that the correction does not raise a further EN_CHANGE.
        if (v != t) { QSignalBlocker b(f[i]); f[i]->setText(v); }
        before[i] = v;
    }
    // Going through a number also strips leading zeros: "007" becomes "7" and "300" becomes "255".
    // An empty text stays empty.
    static QString clamp(const QString& t) { return t.isEmpty() ? t : QString::number(std::min(255, t.toInt())); }
    // Works out the new text itself instead of forwarding the key, so that it knows when a field
    // is full. Typing 6 after "25" gives "256" with the caret at 3, which is full: the field shows
    // 255 and the next one becomes current.
    void digit(HWND h, QChar ch) {
        int i = current();
        QLineEdit* e = f[i];
        if (!e) return;
        QString t = e->text();
        int pos = e->cursorPosition();
        // A digit replaces the selected part, so a full field that is selected can be typed over.
        if (e->hasSelectedText()) {
            pos = e->selectionStart();
            t.remove(pos, (int)e->selectedText().size());
        }
        if (t.size() >= 3) { MessageBeep(0); return; }
        t.insert(pos, ch);
        ++pos;
        // Full means the third digit was typed at the end. Putting 9 in front of "12" gives "912",
        // which is cut to 255, but the caret stays in this field.
        bool full = t.size() == 3 && pos == 3;
        if (full || t.toInt() > 255) t = clamp(t);
        e->setText(t);
        e->setCursorPosition(std::min(pos, (int)t.size()));
        if (full && i < 3) {
            focusField(h, i + 1);
            // Set after focusField, since the change of field inside it clears the flag.
            movedOn = true;
        }
    }
    void dot(HWND h) {
        int i = current();
        // After "192" the caret is already in the second field, so the dot the user types out of
        // habit is swallowed once. Otherwise it would jump over that field if it held a value.
        if (movedOn) { movedOn = false; return; }
        if (f[i] && !f[i]->text().isEmpty() && i < 3) focusField(h, i + 1);
    }
    void backspace(HWND h) {
        int i = current();
        QLineEdit* e = f[i];
        if (!e) return;
        if (!e->hasSelectedText() && e->cursorPosition() == 0) {
            // At the start of a field Backspace only moves to the end of the previous one and
            // deletes nothing there.
            if (i > 0) focusField(h, i - 1, true);
            return;
        }
        sendKey(e, Qt::Key_Backspace, Qt::NoModifier);
    }
    // A whole address fills the four fields; digits alone go in where the caret is.
    void paste(HWND h, const QString& text) {
        QString t = text.trimmed();
        static const QRegularExpression whole(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
        auto m = whole.match(t);
        if (m.hasMatch()) {
            for (int k = 0; k < 4; ++k) if (f[k]) f[k]->setText(clamp(m.captured(k + 1)));
            focusField(h, 3, true);
            // Reports all four fields, since only the one that was current has been reported by
            // focusField; unchanged fields are skipped by fieldDone.
            for (int k = 0; k < 4; ++k) fieldDone(h, k);
            return;
        }
        // Anything else is played in as if typed: "10.5" in an empty first field gives 10 there
        // and 5 in the second. The first character that is neither digit nor dot ends it.
        for (QChar c : t) {
            if (c.isDigit()) digit(h, c);
            else if (c == QLatin1Char('.')) dot(h);
            else break;
        }
    }
    static IpCtl* ipctl(HWND h) {
        auto w = wnd(h);
        return w && w->kind == WKind::IpAddress ? static_cast<IpCtl*>(w->ctl.get()) : nullptr;
    }
};

bool IpFieldFilter::eventFilter(QObject*, QEvent* e) {
    // A click or the focus put into a field makes it the current one.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress)
        if (auto* c = IpCtl::ipctl(m_h)) c->setCurrent(m_i);
    return false;
}

LRESULT CALLBACK ipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    IpCtl* c = IpCtl::ipctl(h);
    if (!c || !guiReady()) return defProc(h, msg, wp, lp);
    switch (msg) {
    case IPM_CLEARADDRESS:
        // Clearing before as well keeps the emptied fields from being reported later as changed by
        // the user.
        onGuiSync([&] { for (int i = 0; i < 4; ++i) if (c->f[i]) { c->f[i]->clear(); c->before[i].clear(); } });
        return 0;
    case IPM_SETADDRESS:
        onGuiSync([&] {
            DWORD a = (DWORD)lp;
            for (int i = 0; i < 4; ++i) {
                // The first field is the highest byte: 0xC0A80001 is shifted by 24, 16, 8 and 0
                // and gives 192, 168, 0 and 1.
                QString v = QString::number((a >> (24 - 8 * i)) & 0xFF);
                if (c->f[i]) c->f[i]->setText(v);
                c->before[i] = v;
            }
        });
        return TRUE;
    case IPM_GETADDRESS:
        return onGuiSync([&]() -> LRESULT {
            DWORD a = 0;
            // Counts the fields that are filled in, which is the return value. Empty ones enter
            // the address as 0: "10", "", "", "1" gives 0x0A000001 and 2.
            int n = 0;
            for (int i = 0; i < 4; ++i) {
                QString t = c->f[i] ? c->f[i]->text() : QString();
                if (!t.isEmpty()) ++n;
                int v = std::min(255, t.toInt());
                a |= (DWORD)v << (24 - 8 * i);
            }
            if (lp) *reinterpret_cast<DWORD*>(lp) = a;
            return n;
        });
    case IPM_ISBLANK:
        return onGuiSync([&]() -> LRESULT {
            for (auto& x : c->f) if (x && !x->text().isEmpty()) return FALSE;
            return TRUE;
        });
    case IPM_SETRANGE:
        // The lower bound is in the low byte and the upper one in the high byte. wParam is
        // unsigned, so one comparison checks the index.
        if (wp < 4) { c->lo[wp] = LOBYTE(lp); c->hi[wp] = HIBYTE(lp); return TRUE; }
        return FALSE;
    case IPM_SETFOCUS:
        ::SetFocus(h);
        // Comes after SetFocus, whose WM_SETFOCUS handling would put the focus back into the
        // previous current field. An index above 3 goes to the first field.
        onGuiSync([&] { c->focusField(h, wp > 3 ? 0 : (int)wp); });
        return 0;
    case WM_GETTEXT: case WM_GETTEXTLENGTH: {
        QString s = onGuiSync([&] {
            QStringList parts;
            // Empty fields read as 0, so the text has four parts even for a blank control;
            // IPM_ISBLANK tells the two cases apart.
            for (auto& x : c->f) parts << (x && !x->text().isEmpty() ? x->text() : QStringLiteral("0"));
            return parts.join(QLatin1Char('.'));
        });
        if (msg == WM_GETTEXTLENGTH) return s.size();
        return copyOut(s, wp, lp);
    }
    case WM_SETTEXT: {
        QStringList parts = fromW((LPCTSTR)lp).split(QLatin1Char('.'));
        onGuiSync([&] {
            // Missing parts empty their fields, and parts after the fourth are ignored.
            for (int i = 0; i < 4; ++i) if (c->f[i]) c->f[i]->setText(i < parts.size() ? parts[i].trimmed() : QString());
        });
        return TRUE;
    }
    case WM_SETFOCUS:
        onGuiSync([&] {
            // A field that a click is giving the focus to keeps it.
            QWidget* fw = QApplication::focusWidget();
            for (int i = 0; i < 4; ++i) if (c->f[i] && c->f[i] == fw) { c->setCurrent(i); return; }
            c->focusField(h, c->cur);
        });
        return 0;
    case WM_KILLFOCUS:
        // Leaving the control ends the editing of the current field, so it is corrected and
        // reported now.
        onGuiSync([&] { c->movedOn = false; c->fieldDone(h, c->cur); });
        return 0;
    case WM_KEYDOWN: {
        UINT vk = (UINT)wp;
        onGuiSync([&] {
            int i = c->current();
            if (isNavKey(vk)) c->movedOn = false;   // the characters come as WM_CHAR
            // Right at the end of a field goes on to the next and Left at the start goes back to
            // the end of the previous one; elsewhere the keys move inside the field.
            if (vk == VK_RIGHT && c->f[i] && c->f[i]->cursorPosition() == c->f[i]->text().size() && i < 3) c->focusField(h, i + 1);
            else if (vk == VK_LEFT && c->f[i] && c->f[i]->cursorPosition() == 0 && i > 0) c->focusField(h, i - 1, true);
            else if (isNavKey(vk)) sendKey(c->f[i], qtKeyFromVk(vk), keyMods());
        });
        return 0;
    }
    case WM_PASTE:
        onGuiSync([&] { c->paste(h, QGuiApplication::clipboard()->text()); });
        return 0;
    case WM_LBUTTONDOWN: {
        // A click between the fields, on a dot, puts the caret into the field nearest to it.
        int x = (short)LOWORD(lp);
        if (!IsWindowEnabled(h)) return 0;
        onGuiSync([&] {
            auto w = wnd(h);
            // At least 1, so the division below holds for a very narrow control or a missing
            // window.
            int cw = w ? std::max(1, w->clientSize().width() / 4) : 1;
            // With a width of 160, x = 85 gives 85 / 40 = 2, the third field. Positions outside
            // the control are held to the first or last field.
            int i = std::max(0, std::min(3, x / cw));
            if (c->f[i] && QApplication::focusWidget() == c->f[i]) return;
            c->focusField(h, i, true);
        });
        // Done after focusField has set the current field, so that WM_SETFOCUS stays with the
        // clicked one.
        if (::GetFocus() != h) ::SetFocus(h);
        return 0;
    }
    case WM_CHAR: {
        wchar_t ch = (wchar_t)wp;
        onGuiSync([&] {
            // Comes before movedOn is cleared, because dot needs the flag to swallow a dot after a
            // third digit. A space acts like a dot.
            if (ch == '.' || ch == ' ') { c->dot(h); return; }
            c->movedOn = false;
            if (ch == 8) c->backspace(h);
            else if (ch == 0x16) c->paste(h, QGuiApplication::clipboard()->text());   // Ctrl+V
            else if (ch >= '0' && ch <= '9') c->digit(h, QChar((char16_t)ch));
        });
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        ::GetClientRect(h, &rc);
        // Paints only the ground, the edge and the dots; the four fields are widgets of their own
        // and get their colours from ColourFilter.
        HBRUSH br = ctlColor(h, IsWindowEnabled(h) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, dc);
        fillBrush(dc, rc, br ? br : GetSysColorBrush(COLOR_WINDOW));
        CDC::FromHandle(dc)->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        SetBkMode(dc, TRANSPARENT);
        int cw = (rc.right - rc.left) / 4;
        for (int i = 1; i < 4; ++i) {
            // A strip six pixels wide around the gap between two fields, with the dot centred in
            // it.
            RECT d{i * cw - 4, 0, i * cw + 2, rc.bottom};
            DrawText(dc, L".", 1, &d, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        EndPaint(h, &ps);
        return 0;
    }
    default: return defProc(h, msg, wp, lp);
    }
}

std::unique_ptr<Control> makeListCtl();
std::unique_ptr<Control> makeHeaderCtl();

// Kinds not listed give null, so the caller must be ready for no control.
std::unique_ptr<Control> makeControl2(WKind k) {
    switch (k) {
    case WKind::Edit: return std::make_unique<EditCtl>();
    case WKind::Combo: return std::make_unique<ComboCtl>();
    case WKind::IpAddress: return std::make_unique<IpCtl>();
    case WKind::ListView: return makeListCtl();
    case WKind::Header: return makeHeaderCtl();
    default: return nullptr;
    }
}

}  // namespace uiimpl

void CComboBox::GetLBText(int i, CString& s) const {
    // The length does not count the terminator, hence the extra character in the buffer. A
    // negative length means an invalid index and leaves s empty.
    int n = GetLBTextLen(i);
    if (n < 0) { s.Empty(); return; }
    std::wstring b((size_t)n + 1, L'\0');
    GetLBText(i, b.data());
    // Cuts the buffer at the terminator, so the string does not keep the zero reserved for it.
    b.resize(wcslen(b.c_str()));
    s = CString(b);
}

int CIPAddressCtrl::GetAddress(BYTE& b0, BYTE& b1, BYTE& b2, BYTE& b3) const {
    DWORD a = 0;
    int n = GetAddress(a);
    // FIRST_IPADDRESS takes the highest byte, so b0 to b3 follow the order in which the address is
    // written.
    b0 = (BYTE)FIRST_IPADDRESS(a);
    b1 = (BYTE)SECOND_IPADDRESS(a);
    b2 = (BYTE)THIRD_IPADDRESS(a);
    b3 = (BYTE)FOURTH_IPADDRESS(a);
    return n;
}
