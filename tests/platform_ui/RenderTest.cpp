// A sample dialog with a skinned button, a list and an edit, saved as a PNG.
#include "UiTestSupport.h"

using namespace ui::testing;

namespace {
enum { IDC_SKIN = 1101, IDC_LIST = 1102, IDC_TEXT = 1103 };
// The button's 90 by 30 is exactly the size of one skin frame, and the pixel checks below rely on
// these positions.
const DLGITEMTEMPLATEEX kItems[] = {
    {IDC_SKIN, DLGK_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, {10, 10, 90, 30}, L"Connect"},
    {IDC_LIST, DLGK_LISTVIEW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 0, {10, 50, 280, 120}, nullptr},
    {IDC_TEXT, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {110, 14, 180, 22}, L"Hello edit"},
};
const DLGTEMPLATEEX kDlg = {9300, WS_POPUP | WS_VISIBLE, 0, {50, 50, 300, 180}, L"Render", nullptr, 0, FALSE,
                            kItems, std::size(kItems)};
UI_REGISTER_DIALOG(kDlg);

// DrawItem uses the index as the button's state: 0 at rest, 2 while pressed.
const COLORREF FRAME[3] = {RGB(30, 110, 200), RGB(60, 160, 240), RGB(10, 50, 120)};

// A three-frame bitmap button, drawn by its owner as the program's skinned buttons are.
class SkinButton : public CButton {
public:
    CBitmap skin;
    // This runs when DDX_Control attaches the object to the button made from the template. The
    // style has to become owner-drawn here, or DrawItem would not be called.
    void PreSubclassWindow() override {
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        skin.CreateCompatibleBitmap(&dc, 270, 30);
        CBitmap* old = dc.SelectObject(&skin);
        // The frames lie side by side, frame i starting at i * 90, so the third covers x from 180
        // to 269.
        for (int i = 0; i < 3; ++i) dc.FillSolidRect(i * 90, 0, 90, 30, FRAME[i]);
        // The bitmap must be out of this DC before DrawItem selects it into another, as a bitmap
        // can be in only one DC at a time.
        dc.SelectObject(old);
        dc.DeleteDC();
    }
    void DrawItem(LPDRAWITEMSTRUCT d) override {
        CDC* dc = CDC::FromHandle(d->hDC);
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(&skin);
        // The pressed state picks frame 2, which is copied from x = 180.
        int frame = (d->itemState & ODS_SELECTED) ? 2 : 0;
        dc->BitBlt(0, 0, 90, 30, &mem, frame * 90, 0, SRCCOPY);
        mem.SelectObject(old);
        mem.DeleteDC();
        CString t;
        GetWindowText(t);
        CFont f;
        LOGFONT lf{};
        lf.lfHeight = 14;
        lf.lfWeight = FW_BOLD;
        wcscpy(lf.lfFaceName, L"Microsoft Sans Serif");
        f.CreateFontIndirect(&lf);
        CFont* of = dc->SelectObject(&f);
        // With a transparent background the caption leaves the skin visible between its letters.
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        CRect r(d->rcItem);
        dc->DrawText(t, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        // The font is taken out of the DC before f goes out of scope, because f deletes it.
        dc->SelectObject(of);
    }
};

class RenderDlg : public CDialog {
public:
    RenderDlg() : CDialog(9300) {}
    SkinButton button;
    CListCtrl list;
    // The base OnInitDialog calls this through UpdateData, which is how button and list get their
    // windows.
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, IDC_SKIN, button);
        DDX_Control(dx, IDC_LIST, list);
    }
    BOOL OnInitDialog() override {
        // The base call must come first: until it has run, list has no window and the calls below
        // would fail.
        CDialog::OnInitDialog();
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, L"Number", LVCFMT_LEFT, 150);
        const wchar_t* names[] = {L"Alice", L"Bob", L"Carol"};
        const wchar_t* nums[] = {L"+44 20 7946 0018", L"+1 202 555 0147", L"+61 2 5550 1234"};
        for (int i = 0; i < 3; ++i) {
            // InsertItem creates the row with its first column; the second column can be set only
            // once the row exists.
            list.InsertItem(i, names[i]);
            list.SetItemText(i, 1, nums[i]);
        }
        // Row 1 is selected here because the test looks for the highlight colour in that row.
        list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return TRUE;
    }
};

// One matching pixel is enough, so the checks don't depend on where the glyphs fall or how they
// are smoothed. The rectangle is in the coordinates of window h.
bool anyPixel(HWND h, CRect r, const std::function<bool(COLORREF)>& pred) { return Snapshot(h).Count(r, pred) > 0; }
}  // namespace

class RenderTest : public UiTest {};

TEST_F(RenderTest, SampleDialogRendersAndSavesAsPng) {
    RenderDlg dlg;
    ASSERT_TRUE(dlg.Create(9300));
    // A list without the focus may draw its selection in another colour than COLOR_HIGHLIGHT.
    dlg.list.SetFocus();
    Pump();
    ASSERT_TRUE(SaveWindowPng(dlg, "ui_render_dialog.png"));
    // The skin's normal frame with its white caption.
    EXPECT_EQ(WindowPixel(dlg, 12, 12), FRAME[0]);
    EXPECT_TRUE(anyPixel(dlg, CRect(20, 15, 90, 35), [](COLORREF c) { return c == RGB(255, 255, 255); }));
    // The dialog face around the controls.
    EXPECT_EQ(WindowPixel(dlg, 5, 5), GetSysColor(COLOR_BTNFACE));
    // The list: header face, the selected row in the highlight colour, text in the other rows.
    CRect row;
    dlg.list.GetItemRect(1, &row, LVIR_BOUNDS);
    CPoint mid = row.CenterPoint();
    POINT p = mid;
    // The row's rectangle is in list coordinates while the snapshot is of the dialog, so the point
    // is converted first. The strip searched is 200 pixels wide and 4 high around it.
    dlg.list.MapWindowPoints(&dlg, &p, 1);
    EXPECT_TRUE(anyPixel(dlg, CRect(p.x - 100, p.y - 2, p.x + 100, p.y + 2),
                         [](COLORREF c) { return c == GetSysColor(COLOR_HIGHLIGHT); }));
    CRect row0;
    dlg.list.GetItemRect(0, &row0, LVIR_BOUNDS);
    dlg.list.MapWindowPoints(&dlg, &row0);
    // The search covers the start of the first row, which isn't selected. Dark means each channel
    // below 100, so smoothed text counts too.
    EXPECT_TRUE(anyPixel(dlg, CRect(row0.left + 2, row0.top, row0.left + 60, row0.bottom),
                         [](COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }));
    // The edit: white field with dark text.
    CRect er;
    dlg.GetDlgItem(IDC_TEXT)->GetWindowRect(&er);
    dlg.ScreenToClient(&er);
    // The rectangle is drawn in by 2 pixels on each side to keep the border out of the search.
    EXPECT_TRUE(anyPixel(dlg, CRect(er.left + 2, er.top + 2, er.right - 2, er.bottom - 2),
                         [](COLORREF c) { return c == RGB(255, 255, 255); }));
    EXPECT_TRUE(anyPixel(dlg, CRect(er.left + 2, er.top + 2, er.left + 60, er.bottom - 2),
                         [](COLORREF c) { return GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90; }));
    // Pressing the skinned button shows its pressed frame at once.
    MouseDown(dlg.button, POINT{5, 5});
    // The repaint has to run before the pixel is read. Point (12, 12) of the dialog is (2, 2) of
    // the button, clear of the caption.
    Pump();
    EXPECT_EQ(WindowPixel(dlg, 12, 12), FRAME[2]);
    ASSERT_TRUE(SaveWindowPng(dlg, "ui_render_dialog_pressed.png"));
    // The button is released before the dialog goes, so that no press is left pending.
    MouseUp(dlg.button, POINT{5, 5});
    // A dialog opened with Create has no modal loop to close it, so the test must do so.
    dlg.DestroyWindow();
}
