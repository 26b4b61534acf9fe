/*
 * Turns resource ids into texts, file paths and picture handles through one shared object. Init
 * checks the files, puts the product version and language into m_texts and loads the bitmaps and
 * icons into m_images; until it has run, both maps are empty. Texts go through TextSource to the
 * resolver, which asks m_texts before the text file, and FormatString and FormatWithProductText
 * then fill the conversions that are still left. Loaded pictures stay the manager's own, and
 * lookups only hand out their handles.
 */
#include "ResMgr/ResMgr.h"

#include "common/SysInfo.h"
#include "util/WriteLog.h"


namespace {

CString AppFile(LPCTSTR name) { return CSysInfo::GetAppDir() + name; }

}  // namespace

CResMgr* CResMgr::Instance()
{
    static CResMgr instance;
    return &instance;
}

// The text file and the product file are two readers of the same "sysrest.dat". Nothing is judged
// here: Init asks each reader whether its file is valid.
CResMgr::CResMgr()
    : m_textFile(AppFile(_T("sysrest.dat"))),
      m_imageFile(AppFile(_T("sysresd.dat"))),
      m_productFile(AppFile(_T("sysrest.dat")))
{
}

CResMgr::~CResMgr()
{
    ReleaseImages();
    m_texts.clear();
}

void CResMgr::ReleaseImages()
{
    for (auto& [id, image] : m_images)
        FreeImage(image.handle, image.type);
    m_images.clear();
}

// Records and logs the reason, then hands the code back so that Init can return it directly. After
// a failed LoadBitmaps the argument is m_strInitFailure itself, already filled in, so the
// assignment leaves it as it is.
UINT CResMgr::FailInit(UINT result, const CString& why)
{
    m_strInitFailure = why;
    WriteLog(LOG_MOD_GENERAL, LOG_ERROR, why, __FILE__, __LINE__, static_cast<long>(result));
    return result;
}

UINT CResMgr::Init()
{
    m_strInitFailure.Empty();
    for (const CCRCIniFile* file : {&m_textFile, &m_imageFile, &m_productFile}) {
        if (!file->IsValid())
            return FailInit(kInitGuardFailed, file->GetCheckFailure());
    }
    {
        // Only the check of this file matters here; no value is read from it.
        CCRCIniFile cardInfo(AppFile(_T("DataCardInfo.ini")));
        if (!cardInfo.IsValid())
            return FailInit(kInitGuardFailed, cardInfo.GetCheckFailure());
        CCRCIniFile sysConfig(AppFile(_T("SysConfig.dat")));
        if (!sysConfig.IsValid())
            return FailInit(kInitGuardFailed, sysConfig.GetCheckFailure());

        // Both texts are stored even when they are empty, and a stored text hides an entry of the
        // same id in the text file.
        CString version;
        sysConfig.GetString(version, QVIDS_PRODUCT_VERSION, _T("VALUE"), _T(""));
        m_texts[QVIDS_PRODUCT_VERSION] = version;
        CString language;
        m_textFile.GetString(language, QVIDS_LANGUAGE, _T("VALUE"), _T(""));
        m_texts[QVIDS_LANGUAGE] = language;
    }
    if (!LoadBitmaps())
        return FailInit(kInitImageMissing, m_strInitFailure);
    return kInitOk;
}

// A listed file that doesn't exist ends the loading with FALSE, while pictures loaded before it
// stay in m_images. A file of another kind, or one that doesn't load, is skipped without failing
// Init; GetImage then logs its id when it is asked for.
BOOL CResMgr::LoadBitmaps()
{
    CString file;
    m_imageFile.GetPath(file);
    // Every section counts: the list is not cut at a fixed size.
    for (const CString& name : CIniFile::ReadSectionNames(file)) {
        CString path;
        GetResPath(path, name);
        if (!CSysInfo::IsFileExist(path)) {
            CString msg = path + _T(" - file does not exist.");
            WriteLog(0, 0, &msg, __FILE__, __LINE__);
            m_strInitFailure = _T("\"") + path + _T("\", named by \"sysresd.dat\" for ") + name + _T(", is missing");
            return FALSE;
        }
        const int kind = ResImageKind(path);
        if (kind < 0)
            continue;
        const UINT type = kind == 0 ? IMAGE_BITMAP : IMAGE_ICON;
        HANDLE handle = LoadImageFromFile(path, type);
        if (handle == nullptr)
            continue;
        // A repeated Init loads the same names again. The old handle is freed before it is
        // replaced, so a handle handed out earlier for that name must no longer be used.
        auto old = m_images.find(name);
        if (old != m_images.end())
            FreeImage(old->second.handle, old->second.type);
        m_images[name] = Image{handle, type};
    }
    return TRUE;
}

// Reads the VALUE alone: fixed texts, FORMAT items and the "\r" and "\n" escapes play no part. The
// menu code takes its texts this way.
CString CResMgr::RawValue(const CString& key) const
{
    CString value;
    m_textFile.GetString(value, key, _T("VALUE"), _T(""));
    return value;
}

// GetString returns a reference to the local s; returning by value copies the text before s goes
// away.
CString CResMgr::Text(LPCTSTR id)
{
    CString s;
    return Instance()->GetString(s, id);
}

// The three functions hold the this pointer, so the source must not be used after the manager is
// gone. The callers here use it up within one call.
ResTextSource CResMgr::TextSource() const
{
    ResTextSource source;
    source.fixed = [this](const CString& id, CString& out) {
        const auto cached = m_texts.find(id);
        if (cached == m_texts.end())
            return false;
        out = cached->second;
        return true;
    };
    source.value = [this](const CString& id) { return RawValue(id); };
    source.format = [this](const CString& id) {
        CString format;
        m_textFile.GetString(format, id, _T("FORMAT"), _T(""));
        return format;
    };
    return source;
}

namespace {

// Logs one line for each item in walk.loops, which also holds items beyond the depth bound, but a
// single line for a spent budget: it names the first item left out and passes their number as the
// last argument.
void LogWalk(const ResTextWalk& walk)
{
    for (const CString& itemId : walk.loops) {
        CString msg = _T("Resource text refers back to itself through FORMAT: ") + itemId;
        WriteLog(0, 3, &msg, __FILE__, __LINE__);
    }
    if (!walk.overBudget.empty()) {
        CString msg = _T("Resource text has too many FORMAT items to follow, first left: ") + walk.overBudget.front();
        WriteLog(0, 3, &msg, __FILE__, __LINE__, static_cast<long>(walk.overBudget.size()));
    }
}

}  // namespace

CString& CResMgr::GetString(CString& out, LPCTSTR id)
{
    if (id == nullptr) {
        out.Empty();
        return out;
    }
    ResTextWalk walk;
    walk.maxDepth = kMaxFormatDepth;
    out = ResolveResText(id, TextSource(), walk);
    LogWalk(walk);
    return out;
}

// Fills a value that has no id of its own, so the chain starts empty. Items can therefore nest 16
// deep here, against 15 under GetString, where the id itself takes the first place in the chain.
CString& CResMgr::ResolveFormat(CString& out, const CString& value, const CString& format)
{
    ResTextWalk walk;
    walk.maxDepth = kMaxFormatDepth;
    out = FillResFormat(value, format, TextSource(), walk);
    LogWalk(walk);
    return out;
}

// Looks in m_texts first, then reads the plain VALUE, without following FORMAT or replacing
// escapes.
CString& CResMgr::GetProductText(CString& out, LPCTSTR id)
{
    if (id == nullptr) {
        out.Empty();
        return out;
    }
    const auto cached = m_texts.find(id);
    if (cached != m_texts.end()) {
        out = cached->second;
        return out;
    }
    return m_productFile.GetString(out, id, _T("VALUE"), _T(""));
}

CString& CResMgr::GetProductString(CString& out, LPCTSTR id)
{
    return FormatWithProductText(out, id, QVIDS_PRODUCT_NAME);
}

// Works in two passes: GetString fills what FORMAT provides and leaves other "%s" places standing,
// then the product text takes the first of them. "About %s" without a FORMAT and a product text
// "X" give "About X".
CString& CResMgr::FormatWithProductText(CString& out, LPCTSTR id, LPCTSTR productId)
{
    CString text, product;
    GetString(text, id);
    GetProductText(product, productId);
    out = ResFormat(text, {CResArg(product)});
    return out;
}

CString& CResMgr::FormatString(CString& out, LPCTSTR id, const CResArgs& args)
{
    CString text;
    GetString(text, id);
    out = ResFormat(text, args);
    return out;
}

// The stored path is relative to the program's directory. With a null id the result is that
// directory alone.
CString& CResMgr::GetResPath(CString& out, LPCTSTR id)
{
    CString value;
    if (id != nullptr)
        m_imageFile.GetString(value, id, _T("VALUE"), _T(""));
    // Entries may be written with either separator.
    value.Replace(_T('\\'), _T('/'));
    out = CSysInfo::GetAppDir() + value;
    return out;
}

CString CResMgr::DialogTitleKey(UINT templateId)
{
    CString key;
    key.Format(_T("IDD%u_Title"), templateId);
    return key;
}

// Template 101 and control 1001 give "IDD101_1001", the section name under which the text file
// keeps the control's text.
CString CResMgr::DialogItemKey(UINT templateId, UINT controlId)
{
    CString key;
    key.Format(_T("IDD%u_%u"), templateId, controlId);
    return key;
}

CString CResMgr::MenuCommandKey(UINT menuId, UINT commandId)
{
    CString key;
    key.Format(_T("IDM%u_%u"), menuId, commandId);
    return key;
}

CString CResMgr::MenuKey(UINT menuId)
{
    CString key;
    key.Format(_T("IDM%u"), menuId);
    return key;
}

// The handle still belongs to the manager, so the caller must not free it.
HANDLE CResMgr::GetImage(LPCTSTR id)
{
    const auto it = id != nullptr ? m_images.find(id) : m_images.end();
    if (it == m_images.end()) {
        CString msg = CString(_T("No picture loaded for ")) + (id != nullptr ? id : _T("(null)"));
        WriteLog(0, 4, &msg, __FILE__, __LINE__);
        return nullptr;
    }
    return it->second.handle;
}

// Loads the file anew on each call and doesn't enter the handle in m_images, so ReleaseImages will
// not free it.
HANDLE CResMgr::LoadImageFile(LPCTSTR id, UINT imageType)
{
    CString path;
    GetResPath(path, id);
    return LoadImageFromFile(path, imageType);
}
