/*
 * Describes a table in memory, either to build a new one or to inspect one that exists. A new
 * definition goes through Create, CreateField for the fields and Append, which writes it to the
 * database; Open instead copies the fields of a stored table. m_open says that there is a
 * definition to use, and m_new that it is not in the database yet: adding fields and Append need
 * m_new set, CreateIndex needs it clear.
 */
#include <dao/DaoTableDef.h>

#include "Convert.h"

using namespace dao::detail;

CDaoTableDef::CDaoTableDef(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

CDaoTableDef::~CDaoTableDef() = default;

static std::shared_ptr<Connection> ConnOf(CDaoDatabase* db) {
    if (!db) Raise(kErrObjectClosed, L"The table definition has no database.");
    return db->Connection();
}

void CDaoTableDef::NeedOpen() const {
    if (!m_open) Raise(kErrObjectClosed, L"The table definition is not open.");
}

void CDaoTableDef::Create(LPCTSTR lpszName, long lAttributes, LPCTSTR, LPCTSTR) {
    // Called only for its checks: it raises when there is no database or it is closed. Nothing is
    // written to the file here.
    ConnOf(m_pDatabase);
    if (!lpszName || !*lpszName) Raise(kErrInvalidArgument, L"The table has no name.");
    m_strName = lpszName;
    m_lAttributes = lAttributes;
    m_fields.clear();
    m_open = true;
    m_new = true;
}

void CDaoTableDef::Open(LPCTSTR lpszName) {
    auto c = ConnOf(m_pDatabase);
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    // The reference belongs to the connection, so it is used under the lock and its contents are
    // copied. If the table is not found and this raises, the definition keeps its earlier state.
    const TableMeta& t = c->Table(W(lpszName));
    m_strName = CString(t.name);
    m_lAttributes = t.attributes;
    m_fields.clear();
    for (const FieldMeta& f : t.fields) {
        CDaoFieldInfo info;
        FillFieldInfo(f, info);
        m_fields.push_back(info);
    }
    m_open = true;
    m_new = false;
}

void CDaoTableDef::CreateField(LPCTSTR lpszName, short nType, long lSize, long lAttributes) {
    CDaoFieldInfo info;
    info.m_strName = lpszName;
    info.m_nType = nType;
    info.m_lSize = lSize;
    info.m_lAttributes = lAttributes;
    info.m_bAllowZeroLength = FALSE;
    CreateField(info);
}

void CDaoTableDef::CreateField(CDaoFieldInfo& fieldinfo) {
    NeedOpen();
    if (!m_new) Raise(kErrNotSupported, L"Fields can only be added to a new table definition.");
    // Names that differ only in case count as the same field, so "Id" and "ID" cannot both be
    // added.
    for (const auto& f : m_fields)
        if (EqualNoCase(W(f.m_strName), W(fieldinfo.m_strName)))
            Raise(kErrFieldExists, L"The field '" + W(fieldinfo.m_strName) + L"' is defined more than once.");
    // Positions count from 0 in the order of adding, so the third field gets 2. It is also written
    // into the caller's structure, which is why the parameter is not const.
    fieldinfo.m_nOrdinalPosition = static_cast<short>(m_fields.size());
    m_fields.push_back(fieldinfo);
}

void CDaoTableDef::Append() {
    NeedOpen();
    if (!m_new) Raise(kErrNotSupported, L"The table definition is already part of the database.");
    auto c = ConnOf(m_pDatabase);
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    TableMeta t;
    t.name = W(m_strName);
    for (const auto& fi : m_fields) {
        FieldMeta f;
        f.name = W(fi.m_strName);
        f.type = fi.m_nType;
        f.size = fi.m_lSize;
        f.attributes = fi.m_lAttributes;
        f.required = fi.m_bRequired != FALSE;
        f.allowZeroLength = fi.m_bAllowZeroLength != FALSE;
        f.defaultValue = W(fi.m_strDefaultValue);
        f.ordinal = fi.m_nOrdinalPosition;
        t.fields.push_back(f);
    }
    c->CreateTable(t);
    // Reached only when CreateTable succeeded. After a failure the definition is still new, so
    // Append can be called again.
    m_new = false;
}

// Drops the definition in memory and leaves the database alone; fields that were never appended
// are lost.
void CDaoTableDef::Close() {
    m_open = false;
    m_new = false;
    m_fields.clear();
}

short CDaoTableDef::GetFieldCount() const {
    NeedOpen();
    return static_cast<short>(m_fields.size());
}

void CDaoTableDef::GetFieldInfo(int nIndex, CDaoFieldInfo& fieldinfo, DWORD) const {
    NeedOpen();
    if (nIndex < 0 || nIndex >= static_cast<int>(m_fields.size()))
        Raise(kErrItemNotFound, L"Item not found in this collection.");
    fieldinfo = m_fields[nIndex];
}

void CDaoTableDef::GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo& fieldinfo, DWORD) const {
    NeedOpen();
    for (const auto& f : m_fields)
        if (EqualNoCase(W(f.m_strName), W(lpszName))) {
            fieldinfo = f;
            return;
        }
    Raise(kErrItemNotFound, L"Item not found in this collection: the field '" + W(lpszName) + L"'.");
}

void CDaoTableDef::CreateIndex(LPCTSTR lpszName, LPCTSTR lpszFields) {
    NeedOpen();
    if (m_new) Raise(kErrNotSupported, L"The table is not part of the database yet.");
    std::vector<std::wstring> fields;
    std::wstring list = W(lpszFields), cur;
    // Ends one name: trims blanks and tabs at both ends and keeps those inside. For " ab " b is 1
    // and e is 2, giving length 2. An all-blank piece has to be caught first, since substr would
    // throw for npos; it becomes an empty name.
    auto flush = [&] {
        size_t b = cur.find_first_not_of(L" \t"), e = cur.find_last_not_of(L" \t");
        fields.push_back(b == std::wstring::npos ? std::wstring() : cur.substr(b, e - b + 1));
        cur.clear();
    };
    for (wchar_t ch : list) {
        if (ch == L',') flush();
        else cur += ch;
    }
    // The last name has no comma after it, so it is added here. "a, b" gives two names; an empty
    // list or "a,,b" gives an empty one, which the check below refuses before the database is
    // touched.
    flush();
    for (const auto& f : fields)
        if (f.empty()) Raise(kErrInvalidArgument, L"The field list of the index '" + W(lpszName) + L"' is not valid.");
    auto c = ConnOf(m_pDatabase);
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    c->CreateIndex(W(m_strName), W(lpszName), fields);
}

long CDaoTableDef::GetRecordCount() {
    NeedOpen();
    auto c = ConnOf(m_pDatabase);
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    // A table not yet appended has no rows to count, so 0 is returned without a query. The
    // database must be open even then.
    return m_new ? 0 : static_cast<long>(c->CountRows(W(m_strName)));
}
