// Texts, pictures and sound files of the program, by resource id, from "sysrest.dat"
// (texts) and "sysresd.dat" (files) beside the executable.
#pragma once

#include <win/win.h>

#include "ResMgr/ResFormat.h"
#include "ResMgr/ResID.h"
#include "ResMgr/ResText.h"
#include "util/CRCIniFile.h"

#include <map>
#include <vector>

class CWnd;
class CMenu;
class CBitmap;

class CResMgr {
public:
    // Init results.
    static constexpr UINT kInitOk = 0;
    static constexpr UINT kInitGuardFailed = 1001;
    static constexpr UINT kInitImageMissing = 1004;
    // Units of a text read; a "VALUE" or "FORMAT" keeps at most one unit less.
    static constexpr DWORD kTextUnits = 1024;
    // FORMAT items nest at most this deep (a chain that refers back to itself stops sooner).
    static constexpr int kMaxFormatDepth = 16;

    static CResMgr* Instance();
    CResMgr(const CResMgr&) = delete;
    CResMgr& operator=(const CResMgr&) = delete;
    virtual ~CResMgr();

    UINT Init();
    // What the last Init found wrong, naming the file and the check ("" after success).
    const CString& GetInitFailure() const { return m_strInitFailure; }

    // Texts
    CString& GetString(CString& out, LPCTSTR id);
    // The text of id as GetString gives it, from the program's texts; empty for no id.
    static CString Text(LPCTSTR id);
    CString& GetProductString(CString& out, LPCTSTR id);
    CString& FormatWithProductText(CString& out, LPCTSTR id, LPCTSTR productId);
    CString& GetProductText(CString& out, LPCTSTR id);
    CString& ResolveFormat(CString& out, const CString& value, const CString& format);
    // The text of id as a format, filled with the arguments (see ResFormat.h).
    CString& FormatString(CString& out, LPCTSTR id, const CResArgs& args);

    // Windows and menus (window layer)
    void FormatWndText(CWnd* wnd, LPCTSTR productId);
    void FormatDlgItemText(CWnd* dialog, int controlId, LPCTSTR productId);
    void SetDlgTexts(CWnd* dialog, UINT templateId);
    void SetMenuTexts(CMenu* menu, UINT menuId);

    // Pictures and files
    BOOL GetBitmap(LPCTSTR id, CBitmap& bitmap);
    HANDLE GetImage(LPCTSTR id);
    CString& GetResPath(CString& out, LPCTSTR id);
    HANDLE LoadImageFile(LPCTSTR id, UINT imageType);

    // Keys of the dialog and menu texts.
    static CString DialogTitleKey(UINT templateId);
    static CString DialogItemKey(UINT templateId, UINT controlId);
    static CString MenuCommandKey(UINT menuId, UINT commandId);
    static CString MenuKey(UINT menuId);

private:
    CResMgr();

    CString m_strInitFailure;

    struct Image {
        HANDLE handle;
        UINT type;
    };

    BOOL LoadBitmaps();
    UINT FailInit(UINT result, const CString& why);
    void SetSubMenuTexts(CMenu* menu, const CString& parentKey, UINT menuId);
    CString RawValue(const CString& key) const;
    // The texts as the pure resolver reads them: the fixed ones, then the text file.
    ResTextSource TextSource() const;
    void ReleaseImages();

    // Kept by the window layer's file (ResMgrImage.cpp); without it no picture loads.
    static HANDLE LoadImageFromFile(const CString& path, UINT imageType);
    static void FreeImage(HANDLE handle, UINT imageType);

    CCRCIniFile m_textFile;
    CCRCIniFile m_imageFile;
    CCRCIniFile m_productFile;
    std::map<CString, Image> m_images;
    std::map<CString, CString> m_texts;
};

// Image types of LoadImageFile (as the window layer numbers them).
#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#endif
