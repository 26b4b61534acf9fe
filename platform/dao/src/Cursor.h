// A recordset's cursor. An updatable cursor over one table keeps a keyset (the
// table's row ids in the cursor's order) and reads every value from the table
// when asked, so it sees changes and deletions made through other cursors at
// once; rows it adds itself are appended to its end; rows others add show up
// after a requery. A read-only cursor (DISTINCT or a field list) holds its
// result rows.
#pragma once

#include "Engine.h"
#include "Expr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dao::detail {

class Cursor {
public:
    enum class Find { First, Next, Last, Prev };
    enum class Mode { None, Add, Edit };

    Cursor(std::shared_ptr<Connection> conn, const std::wstring& sql, bool forceSnapshot,
           const std::wstring& sort, const std::wstring& filter);

    void Requery(const std::wstring& sort, const std::wstring& filter);
    bool IsBOF() const { return Count() == 0 ? true : m_state == State::BeforeFirst; }
    bool IsEOF() const { return Count() == 0 ? true : m_state == State::AfterLast; }
    bool Updatable() const { return !m_snapshot; }

    void MoveFirst();
    void MoveNext();
    void MovePrev();
    void MoveLast();
    bool FindRow(Find how, const std::wstring& criterion);

    Value Get(const std::wstring& field);
    Value Get(int index);
    void Set(const std::wstring& field, const Value& v);
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate() { m_mode = Mode::None; m_buffer.clear(); }
    void Delete();
    Mode EditMode() const { return m_mode; }
    long RecordCount();

    const std::vector<FieldMeta>& Fields() const { return m_fields; }
    const std::wstring& TableName() const { return m_table.name; }
    Connection& Conn() { return *m_conn; }
    std::shared_ptr<Connection> ConnPtr() const { return m_conn; }

private:
    enum class State { BeforeFirst, OnRow, OnDeleted, AfterLast };
    size_t Count() const { return m_snapshot ? m_rows.size() : m_keys.size(); }
    bool Exists(int64_t rowid);
    void SettleForward(size_t from);
    void SettleBackward(ptrdiff_t from);
    void Reposition();          // any move or find ends a pending edit
    int FieldIndex(const std::wstring& field) const;
    void NeedCurrent() const;
    std::string WhereSql(const std::wstring& filter, std::vector<Value>& binds) const;

    std::shared_ptr<Connection> m_conn;
    TableMeta m_table;                 // copy: the cursor keeps its field list
    SelectSpec m_spec;
    bool m_snapshot = false;
    std::vector<FieldMeta> m_fields;   // the cursor's own columns
    std::vector<int> m_colOfField;     // snapshot: index into the table's fields
    std::vector<int64_t> m_keys;
    std::vector<std::vector<Value>> m_rows;
    State m_state = State::AfterLast;
    size_t m_idx = 0;
    Mode m_mode = Mode::None;
    int64_t m_editRow = 0;
    std::map<int, Value> m_buffer;
    std::string m_qTable;
};

}  // namespace dao::detail
