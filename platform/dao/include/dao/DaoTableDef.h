// Table definitions: building a new table field by field, and reading the
// fields of an existing one.
#pragma once

#include <dao/DaoDatabase.h>

#include <memory>
#include <vector>

class CDaoTableDef {
public:
    explicit CDaoTableDef(CDaoDatabase* pDatabase);
    virtual ~CDaoTableDef();
    CDaoTableDef(const CDaoTableDef&) = delete;
    CDaoTableDef& operator=(const CDaoTableDef&) = delete;

    // Starts a new definition; nothing is written before Append.
    void Create(LPCTSTR lpszName, long lAttributes = 0, LPCTSTR lpszSrcTable = nullptr, LPCTSTR lpszConnect = nullptr);
    // Opens the definition of an existing table (3078 when there is none).
    void Open(LPCTSTR lpszName);
    // Writes a created definition to the database as a new table.
    void Append();
    void Close();
    BOOL IsOpen() const { return m_open; }

    // A field with zero-length values not allowed and no default.
    void CreateField(LPCTSTR lpszName, short nType, long lSize, long lAttributes = 0);
    // A field as described (type, size, attributes, required, zero-length, default).
    void CreateField(CDaoFieldInfo& fieldinfo);

    // An index on fields of the table once it is part of the database (after
    // Append or Open), fields named by a comma-separated list ("SMSID, num"):
    // finds by those fields then read only the matching rows. Nothing happens
    // when an index of that name exists; the field descriptions do not change.
    void CreateIndex(LPCTSTR lpszName, LPCTSTR lpszFields);

    short GetFieldCount() const;
    void GetFieldInfo(int nIndex, CDaoFieldInfo& fieldinfo, DWORD dwInfoOptions = 0) const;
    void GetFieldInfo(LPCTSTR lpszName, CDaoFieldInfo& fieldinfo, DWORD dwInfoOptions = 0) const;
    CString GetName() const { return m_strName; }
    long GetAttributes() const { return m_lAttributes; }
    long GetRecordCount();

    CDaoDatabase* m_pDatabase;

private:
    void NeedOpen() const;
    bool m_open = false;
    bool m_new = false;
    CString m_strName;
    long m_lAttributes = 0;
    std::vector<CDaoFieldInfo> m_fields;
};
