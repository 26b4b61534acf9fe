// A recordset's cursor. An updatable cursor over one table keeps a keyset (the
// table's row ids in the cursor's order) and reads every value from the table
// when asked, so it sees changes and deletions made through other cursors at
// once; rows it adds itself are appended to its end; rows others add show up
// after a requery. A read-only cursor (DISTINCT or a field list) holds its
// result rows.
//
// A position reads its whole row once and keeps it until the file changes, so
// a walk over the rows costs one step per row. Deleted rows stay in the keyset
// as empty slots until enough have gathered, so a delete does not shift the
// keyset and a find lands on its row through a row-id map.
#pragma once

#include "Engine.h"
#include "Expr.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dao::detail {

class Cursor {
public:
    enum class Find { First, Next, Last, Prev };
    enum class Mode { None, Add, Edit, EditMatching };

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
    // Starts one edit of every row of the cursor that matches the criterion
    // (those FindFirst and then FindNext would reach): Set gives the values,
    // Update writes them in one statement and leaves the cursor on the last
    // of the rows. False (position unchanged) when none matches.
    bool EditMatching(const std::wstring& criterion);

    const Value& Get(const std::wstring& field);
    const Value& Get(int index);   // valid until the next call on the cursor
    // The index of a field of the cursor; raises 3265 when it has none of that name.
    int FieldIndex(const wchar_t* field) const;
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
    static constexpr int64_t kGone = INT64_MIN;   // a slot whose row is known to be deleted
    size_t Count() const { return m_snapshot ? m_rows.size() : m_live; }
    size_t Slots() const { return m_snapshot ? m_rows.size() : m_keys.size(); }
    bool Exists(int64_t rowid);
    // Fills the row cache with the row of a slot; false when the row is gone.
    // A walk (step +1 or -1) reads the rows ahead of it in growing batches.
    bool LoadRow(size_t slot, int step);
    void Drop(size_t slot);
    void Compact();
    void ResetKeys();
    void BuildPositions();
    void SettleForward(size_t from);
    void SettleBackward(ptrdiff_t from);
    void Reposition();          // any move or find ends a pending edit
    void NeedCurrent() const;
    std::string WhereSql(const std::wstring& filter, std::vector<Value>& binds) const;
    // "field=?, ..." of the edit's values, their binds added in the same order.
    std::string SetClause(std::vector<Value>& binds) const;

    std::shared_ptr<Connection> m_conn;
    TableMeta m_table;                 // copy: the cursor keeps its field list
    SelectSpec m_spec;
    bool m_snapshot = false;
    std::vector<FieldMeta> m_fields;   // the cursor's own columns
    std::vector<int> m_colOfField;     // snapshot: index into the table's fields
    std::vector<int64_t> m_keys;       // dynaset: row ids in order, kGone for deleted ones
    size_t m_live = 0;                 // slots not kGone
    size_t m_firstLive = 0;            // no live slot before this one
    std::unordered_map<int64_t, size_t> m_pos;   // row id -> first slot holding it
    bool m_posValid = false;
    int64_t m_cacheRow = kGone;        // the row the cache holds, and when it was read
    uint64_t m_cacheGen = 0;
    std::vector<Value> m_cache;
    std::string m_cols;                // the cursor's columns, quoted, for SELECTs
    // Rows read ahead of a walk, valid while the file is unchanged: the row
    // ids of the batch in the walk's order, what became of each, and their
    // values (storage kept from batch to batch, so a walk allocates little).
    enum class Ahead : unsigned char { Row, Gone, Taken };
    std::vector<int64_t> m_aheadIds;
    std::vector<Ahead> m_aheadState;
    std::vector<std::vector<Value>> m_aheadRows;
    size_t m_aheadHint = 0;            // where the next look starts
    uint64_t m_aheadGen = 0;
    ptrdiff_t FindAhead(int64_t rowid);
    size_t m_lastLoad = SIZE_MAX;      // slot read last, and how many rows the next batch reads
    size_t m_batch = 1;
    struct NameSlot {
        const wchar_t* text = nullptr;
        int index = 0;
    };
    mutable std::array<NameSlot, 32> m_names;
    std::vector<std::vector<Value>> m_rows;
    State m_state = State::AfterLast;
    size_t m_idx = 0;
    Mode m_mode = Mode::None;
    int64_t m_editRow = 0;
    std::vector<int64_t> m_editRows;   // EditMatching: the rows, in the cursor's order
    size_t m_editLastSlot = 0;
    std::map<int, Value> m_buffer;
    std::string m_qTable;
};

}  // namespace dao::detail
