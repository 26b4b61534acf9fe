// Dialogs from the program's own templates, and dialog data exchange.
//
// A template is a table in the program's source, registered once under its
// dialog id. Controls are listed in z-order (the first is the top of the
// z-order and the first tab stop), each with its id, kind, style, rectangle
// and text (a default text and, optionally, a text id that the program's
// resolver turns into the shown text).
//
//   static const DLGITEMTEMPLATEEX kItems[] = {
//       {IDOK, DLGK_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, {10, 60, 60, 14}, L"OK"},
//       {1016, DLGK_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, {10, 10, 120, 14}, L""},
//   };
//   static const DLGTEMPLATEEX kDlg = {131, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
//       {0, 0, 279, 190}, L"Caption", L"Arial", 9, TRUE, kItems, std::size(kItems)};
//   UI_REGISTER_DIALOG(kDlg);
#pragma once

#include <win/win.h>

#include "wnd.h"

// Kinds of template controls.
enum DLGITEMKIND {
    DLGK_STATIC = 1,     // SS_* styles: text, bitmap, icon, frames
    DLGK_BUTTON,         // BS_* styles: push, check, radio, group box, owner-draw
    DLGK_EDIT,           // ES_* styles
    DLGK_COMBOBOX,       // CBS_* styles
    DLGK_LISTVIEW,       // LVS_* styles
    DLGK_TAB,
    DLGK_PROGRESS,
    DLGK_SLIDER,
    DLGK_IPADDRESS,
    DLGK_HEADER,
    DLGK_CUSTOM          // a window of a registered class (className)
};

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
// Its children take part in the keyboard walk of the dialog that holds it.
#define WS_EX_CONTROLPARENT 0x00010000L

struct DLGITEMTEMPLATEEX {
    int id;
    DLGITEMKIND kind;
    DWORD style;           // WS_CHILD is implied; WS_VISIBLE unless WS_NOTVISIBLE... see below
    DWORD exStyle;
    RECT rect;             // x, y, cx, cy (in dialog units when the dialog says so)
    LPCTSTR text;          // default text (may be NULL)
    UINT textId = 0;       // 0: none; else resolved through the text resolver
    LPCTSTR className = nullptr;   // DLGK_CUSTOM only
    BOOL hidden = FALSE;   // created without WS_VISIBLE
};

struct DLGTEMPLATEEX {
    UINT id;
    DWORD style;
    DWORD exStyle;
    RECT rect;             // x, y, cx, cy of the client area
    LPCTSTR caption;
    LPCTSTR fontFace;      // NULL: the default dialog font
    int pointSize;
    BOOL dialogUnits;      // rectangles in dialog units (else pixels)
    const DLGITEMTEMPLATEEX* items;
    size_t itemCount;
    UINT menuId = 0;
};

// Registers a template under its id (a later one replaces an earlier).
void RegisterDialogTemplate(const DLGTEMPLATEEX* t);
const DLGTEMPLATEEX* FindDialogTemplate(UINT id);
// Texts of template items with a text id: (dialog id, control id, text id) -> text.
typedef CString (*DLGTEXTRESOLVER)(UINT dialogId, int controlId, UINT textId);
void SetDialogTextResolver(DLGTEXTRESOLVER fn);

struct UiDialogRegistrar {
    explicit UiDialogRegistrar(const DLGTEMPLATEEX* t) { RegisterDialogTemplate(t); }
};
#define UI_CONCAT2(a, b) a##b
#define UI_CONCAT(a, b) UI_CONCAT2(a, b)
#define UI_REGISTER_DIALOG(t) static UiDialogRegistrar UI_CONCAT(s_uiDlgReg_, __LINE__)(&(t))

// Plain dialog calls.
typedef INT_PTR (CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
HWND CreateDialogParam(HINSTANCE inst, LPCTSTR templateId, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParam(HINSTANCE inst, LPCTSTR templateId, HWND parent, DLGPROC proc, LPARAM param);

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL save) : m_bSaveAndValidate(save), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    void Fail();
    int m_idLastControl = 0;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, long& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
    explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
    BOOL Create(LPCTSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DLGTEMPLATEEX* t, CWnd* parent = nullptr);
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* ctl);
    BOOL MapDialogRect(LPRECT r) const { return ::MapDialogRect(m_hWnd, r); }
    UINT GetTemplateId() const { return m_nIDHelp; }

    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    afx_msg void OnOKCommand() { OnOK(); }
    afx_msg void OnCancelCommand() { OnCancel(); }

protected:
    friend struct CDialogAccess;
    LPCTSTR m_lpszTemplateName = nullptr;
    bool m_bModal = false;
};
