/*
 * Gives callers a recordset by passing their calls to a Cursor, which does the moving, finding,
 * reading and editing. This layer converts between strings, variants and the cursor's values, and
 * checks that a cursor exists. Open must come before calls that go through Cur(), and field values
 * are set between AddNew, Edit or EditMatching and the Update that writes them.
 */
#include <dao/DaoRecordset.h>

#include "Convert.h"
#include "Cursor.h"

using namespace dao::detail;

CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase) : m_pDatabase(pDatabase) {}

CDaoRecordset::~CDaoRecordset() = default;

// The common gate to the cursor: without one it raises instead of dereferencing null. It can be
// const and still return a changeable cursor, because constness does not pass through the owning
// pointer.
Cursor& CDaoRecordset::Cur() const {
    if (!m_cursor) Raise(kErrObjectClosed, L"The recordset is not open.");
    return *m_cursor;
}

void CDaoRecordset::Open(int nOpenType, LPCTSTR lpszSQL, int) {
    if (m_cursor) Raise(kErrInvalidArgument, L"The recordset is already open.");
    if (!m_pDatabase) Raise(kErrObjectClosed, L"The recordset has no database.");
    if (!lpszSQL || !*lpszSQL) Raise(kErrInvalidArgument, L"No query was given.");
    auto c = m_pDatabase->Connection();
    std::lock_guard<std::recursive_mutex> g(c->Mutex());
    // The sort and filter texts are read at this moment; later changes to them take effect at
    // Requery. If the constructor throws, m_cursor stays empty and Open can be tried again.
    m_cursor = std::make_unique<Cursor>(c, W(lpszSQL), nOpenType == dbOpenSnapshot, W(m_strSort), W(m_strFilter));
    m_strSQL = lpszSQL;
}

void CDaoRecordset::Close() { m_cursor.reset(); }

// Closing the database makes this FALSE although the cursor object is still held, so Close has to
// be called before this recordset can be opened again.
BOOL CDaoRecordset::IsOpen() const { return m_cursor && m_cursor->Conn().IsOpen() ? TRUE : FALSE; }

BOOL CDaoRecordset::CanUpdate() const { return m_cursor && m_cursor->Updatable() ? TRUE : FALSE; }

BOOL CDaoRecordset::IsBOF() const {
    // The cursor answers from its own count and state without going to the database, so the
    // connection is checked here first. With no rows, both IsBOF and IsEOF are TRUE.
    Cur().Conn().CheckOpen();
    return Cur().IsBOF() ? TRUE : FALSE;
}

BOOL CDaoRecordset::IsEOF() const {
    Cur().Conn().CheckOpen();
    return Cur().IsEOF() ? TRUE : FALSE;
}

void CDaoRecordset::MoveFirst() { Cur().MoveFirst(); }
void CDaoRecordset::MoveNext() { Cur().MoveNext(); }
void CDaoRecordset::MovePrev() { Cur().MovePrev(); }
void CDaoRecordset::MoveLast() { Cur().MoveLast(); }

BOOL CDaoRecordset::FindFirst(LPCTSTR f) { return Cur().FindRow(Cursor::Find::First, W(f)) ? TRUE : FALSE; }
BOOL CDaoRecordset::FindNext(LPCTSTR f) { return Cur().FindRow(Cursor::Find::Next, W(f)) ? TRUE : FALSE; }
BOOL CDaoRecordset::FindLast(LPCTSTR f) { return Cur().FindRow(Cursor::Find::Last, W(f)) ? TRUE : FALSE; }
BOOL CDaoRecordset::FindPrev(LPCTSTR f) { return Cur().FindRow(Cursor::Find::Prev, W(f)) ? TRUE : FALSE; }
BOOL CDaoRecordset::EditMatching(LPCTSTR f) { return Cur().EditMatching(W(f)) ? TRUE : FALSE; }

COleVariant CDaoRecordset::GetFieldValue(LPCTSTR lpszName) {
    Cursor& c = Cur();
    // The lock spans both the read and the conversion, because Get returns a reference that
    // another call on the cursor could invalidate. FromValue makes the caller's own copy before
    // the lock is released.
    std::lock_guard<std::recursive_mutex> g(c.Conn().Mutex());
    const int index = c.FieldIndex(lpszName ? lpszName : L"");
    return FromValue(c.Get(index), c.Fields()[index].type);
}

void CDaoRecordset::GetFieldValue(LPCTSTR lpszName, COleVariant& varValue) { varValue = GetFieldValue(lpszName); }

COleVariant CDaoRecordset::GetFieldValue(int nIndex) {
    Cursor& c = Cur();
    std::lock_guard<std::recursive_mutex> g(c.Conn().Mutex());
    const Value& v = c.Get(nIndex);
    return FromValue(v, c.Fields()[nIndex].type);
}

void CDaoRecordset::SetFieldValue(LPCTSTR lpszName, const COleVariant& varValue) {
    Cur().Set(W(lpszName), ToValue(varValue));
}

void CDaoRecordset::SetFieldValue(LPCTSTR lpszName, LPCTSTR lpszValue) {
    // A null pointer stores Null, whereas an empty string stores a text of length zero; the two
    // are kept apart here.
    Cur().Set(W(lpszName), lpszValue ? Value::MakeText(lpszValue) : Value());
}

void CDaoRecordset::SetFieldValueNull(LPCTSTR lpszName) { Cur().Set(W(lpszName), Value()); }

void CDaoRecordset::AddNew() { Cur().AddNew(); }
void CDaoRecordset::Edit() { Cur().Edit(); }
void CDaoRecordset::Update() { Cur().Update(); }
void CDaoRecordset::CancelUpdate() { Cur().CancelUpdate(); }
void CDaoRecordset::Delete() { Cur().Delete(); }

short CDaoRecordset::GetEditMode() const {
    switch (Cur().EditMode()) {
        case Cursor::Mode::Add: return dbEditAdd;
        case Cursor::Mode::Edit:
        // An edit of many matching rows looks the same to callers as an edit of one row.
        case Cursor::Mode::EditMatching: return dbEditInProgress;
        default: return dbEditNone;
    }
}

// Hands over the present sort and filter texts, so this is the way to apply changed ones without
// reopening.
void CDaoRecordset::Requery() { Cur().Requery(W(m_strSort), W(m_strFilter)); }

long CDaoRecordset::GetRecordCount() { return Cur().RecordCount(); }

short CDaoRecordset::GetFieldCount() const { return static_cast<short>(Cur().Fields().size()); }

void CDaoRecordset::GetFieldInfo(int nIndex, CDaoFieldInfo& fieldinfo, DWORD) const {
    const auto& fs = Cur().Fields();
    if (nIndex < 0 || nIndex >= static_cast<int>(fs.size())) Raise(kErrItemNotFound, L"Item not found in this collection.");
    FillFieldInfo(fs[nIndex], fieldinfo);
}

void CDaoRecordset::GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo& fieldinfo, DWORD) const {
    // Names are compared without regard to case and the first match wins; falling out of the loop
    // means that no field matched.
    for (const auto& f : Cur().Fields())
        if (EqualNoCase(f.name, W(lpszName))) {
            FillFieldInfo(f, fieldinfo);
            return;
        }
    Raise(kErrItemNotFound, L"Item not found in this collection: the field '" + W(lpszName) + L"'.");
}
