/*
 * Runs the rows of one SELECT as a cursor over SQLite, in one of two forms. A snapshot copies the
 * result values into m_rows; a dynaset keeps just the row ids in m_keys and fetches values through
 * LoadRow when a move or a read needs them. The position is m_idx together with m_state, and a
 * deleted row leaves a kGone slot, so later slots keep their numbers until Compact or RecordCount
 * closes the gaps. Changes collect in m_buffer between AddNew, Edit or EditMatching and Update.
 * Moving, finding and editing hold the connection's mutex while they run.
 */
#include "Cursor.h"

#include <algorithm>
#include <unordered_set>

namespace dao::detail {

Cursor::Cursor(std::shared_ptr<Connection> conn, const std::wstring& sql, bool forceSnapshot,
               const std::wstring& sort, const std::wstring& filter)
    : m_conn(std::move(conn)) {
    m_conn->CheckOpen();
    m_spec = ParseSelect(sql);
    m_table = m_conn->Table(m_spec.table);
    m_qTable = QuoteIdent(m_table.name);
    // DISTINCT can merge several table rows into one result row, which then has no single row id
    // to read or write by, so it is copied as a snapshot. A field list is treated the same way,
    // which means a dynaset has the table's full field list.
    m_snapshot = forceSnapshot || m_spec.distinct || !m_spec.columns.empty();
    if (m_spec.columns.empty()) {
        m_fields = m_table.fields;
        for (size_t i = 0; i < m_fields.size(); ++i) m_colOfField.push_back(static_cast<int>(i));
    } else {
        for (const auto& c : m_spec.columns) {
            int idx = m_table.Find(c);
            if (idx < 0)
                Raise(kErrUnknownName, L"The engine does not recognise '" + c + L"' as a valid field name.");
            m_fields.push_back(m_table.fields[idx]);
            m_colOfField.push_back(idx);
        }
    }
    for (const auto& f : m_fields) m_cols += (m_cols.empty() ? "" : ", ") + QuoteIdent(f.name);
    // Check the texts now, so a bad query fails at open.
    std::vector<Value> binds;
    WhereSql(filter, binds);
    ParseSort(sort.empty() ? m_spec.order : sort, m_table);
    Requery(sort, filter);
}

// Joins the SELECT's own condition and the filter, each in parentheses so that an OR inside one
// cannot swallow the other: (a OR b) AND (c). The binds are appended in the order their
// placeholders appear in the text. With neither condition the result is empty, otherwise it starts
// with a space.
std::string Cursor::WhereSql(const std::wstring& filter, std::vector<Value>& binds) const {
    std::string where;
    for (const std::wstring* w : {&m_spec.where, &filter}) {
        if (w->empty()) continue;
        SqlPart p = ParseCriterion(*w, m_table, kErrQuerySyntax);
        where += where.empty() ? " WHERE (" : " AND (";
        where += p.sql + ")";
        binds.insert(binds.end(), p.binds.begin(), p.binds.end());
    }
    return where;
}

// Both texts are parsed before anything is reset, so a bad filter or sort throws with the old
// rows, position and pending edit intact. An empty sort falls back to the ORDER BY of the SELECT.
void Cursor::Requery(const std::wstring& sort, const std::wstring& filter) {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    std::vector<Value> binds;
    std::string where = WhereSql(filter, binds);
    std::string order = ParseSort(sort.empty() ? m_spec.order : sort, m_table);
    m_mode = Mode::None;
    m_buffer.clear();
    if (m_snapshot) {
        std::string cols;
        for (int c : m_colOfField) cols += (cols.empty() ? "" : ", ") + QuoteIdent(m_table.fields[c].name);
        std::string sql = std::string("SELECT ") + (m_spec.distinct ? "DISTINCT " : "") + cols + " FROM " + m_qTable +
                          where + (order.empty() ? "" : " ORDER BY " + order);
        Stmt s = m_conn->Prepare(sql);
        s.BindAll(binds);
        m_rows.clear();
        while (s.Step()) {
            std::vector<Value> row;
            for (size_t i = 0; i < m_colOfField.size(); ++i) row.push_back(s.Column(static_cast<int>(i)));
            m_rows.push_back(std::move(row));
        }
    } else {
        // Rows with equal sort keys keep their storage order.
        std::string sql = "SELECT _rowid_ FROM " + m_qTable + where + " ORDER BY " +
                          (order.empty() ? std::string() : order + ", ") + "_rowid_";
        Stmt s = m_conn->Prepare(sql);
        s.BindAll(binds);
        m_keys.clear();
        while (s.Step()) m_keys.push_back(s.ColumnInt(0));
        ResetKeys();
    }
    // The first row counts as current without having been read; Get loads it on demand.
    m_idx = 0;
    m_state = Count() ? State::OnRow : State::AfterLast;
}

bool Cursor::Exists(int64_t rowid) {
    Stmt s = m_conn->Prepare("SELECT 1 FROM " + m_qTable + " WHERE _rowid_=?");
    s.Bind(1, Value::MakeInt(rowid));
    return s.Step();
}

// The batch index of a row read ahead and not yet taken; -1 when none.
ptrdiff_t Cursor::FindAhead(int64_t rowid) {
    const size_t n = m_aheadIds.size();
    for (size_t k = 0, j = m_aheadHint; k < n; ++k, ++j) {
        if (j >= n) j = 0;
        if (m_aheadIds[j] == rowid && m_aheadState[j] != Ahead::Taken) return static_cast<ptrdiff_t>(j);
    }
    return -1;
}

// Makes the row in a slot the cached one and returns false when the table no longer has it. The
// slot must hold a row id, not kGone. The step is 1 or -1 for a walk and 0 for a single read,
// which does not read ahead.
bool Cursor::LoadRow(size_t slot, int step) {
    constexpr size_t kMaxBatch = 64;
    const int64_t rowid = m_keys[slot];
    m_cacheRow = kGone;
    const uint64_t gen = m_conn->Generation();
    // A walk that goes on with the file unchanged reads further ahead each
    // time; a jump, or a step after a write, reads one row.
    const bool unchanged = m_aheadGen == gen;
    if (!unchanged) m_aheadIds.clear();
    // A step of up to two slots still counts as walking, so skipping one slot keeps the batch
    // growing: from slot 5 to 7 goes on, from 5 to 8 starts again at one row.
    const bool walking = unchanged && step != 0 && m_lastLoad != SIZE_MAX &&
                         (step > 0 ? slot > m_lastLoad && slot - m_lastLoad <= 2
                                   : slot < m_lastLoad && m_lastLoad - slot <= 2);
    // The size doubles on each walking step, also when the row was already read ahead. Walking
    // from slot 0 without gaps, the queries fetch slot 0, then 1 to 2, then 3 to 10, then 11 to
    // 74, where the limit of 64 holds.
    m_batch = walking ? std::min(kMaxBatch, m_batch * 2) : 1;
    m_lastLoad = slot;
    ptrdiff_t k = FindAhead(rowid);
    if (k < 0) {
        // The new batch begins with the wanted row and continues in the walking direction. Empty
        // slots are passed over and do not use up the batch size.
        m_aheadIds.clear();
        for (ptrdiff_t j = static_cast<ptrdiff_t>(slot); j >= 0 && j < static_cast<ptrdiff_t>(m_keys.size()) &&
                                                         m_aheadIds.size() < m_batch;
             j += step < 0 ? -1 : 1)
            if (m_keys[j] != kGone) m_aheadIds.push_back(m_keys[j]);
        // The row id comes first in the result because IN returns rows in no promised order; each
        // row is matched to its batch entry by that id, and the fields follow from column 1.
        std::string sql = "SELECT _rowid_, " + m_cols + " FROM " + m_qTable + " WHERE _rowid_";
        if (m_aheadIds.size() == 1) {
            sql += "=?";
        } else {
            sql += " IN (?";
            for (size_t j = 1; j < m_aheadIds.size(); ++j) sql += ",?";
            sql += ")";
        }
        // An id the query does not return stays Gone, so a later step onto it learns that the row
        // is deleted without another query.
        m_aheadState.assign(m_aheadIds.size(), Ahead::Gone);   // until found
        if (m_aheadRows.size() < m_aheadIds.size()) m_aheadRows.resize(m_aheadIds.size());
        m_aheadHint = 0;
        {
            Stmt s = m_conn->Prepare(sql);
            for (size_t j = 0; j < m_aheadIds.size(); ++j) s.Bind(static_cast<int>(j) + 1, Value::MakeInt(m_aheadIds[j]));
            while (s.Step()) {
                const ptrdiff_t j = FindAhead(s.ColumnInt(0));
                if (j < 0) continue;
                std::vector<Value>& row = m_aheadRows[j];
                row.resize(m_fields.size());
                for (size_t i = 0; i < m_fields.size(); ++i) s.ColumnInto(static_cast<int>(i) + 1, row[i]);
                m_aheadState[j] = Ahead::Row;
                m_aheadHint = static_cast<size_t>(j) + 1;
            }
        }
        m_aheadGen = gen;
        m_aheadHint = 0;
        k = FindAhead(rowid);
    }
    const bool found = m_aheadState[k] == Ahead::Row;
    // Marked even when the row was missing, so asking for the same row again runs a new query.
    m_aheadState[k] = Ahead::Taken;
    m_aheadHint = static_cast<size_t>(k) + 1;
    if (!found) return false;
    m_cache.swap(m_aheadRows[k]);   // the old row's storage serves a later batch
    m_cacheRow = rowid;
    m_cacheGen = gen;
    return true;
}

void Cursor::ResetKeys() {
    m_live = m_keys.size();
    m_firstLive = 0;
    m_pos.clear();
    m_posValid = false;
}

void Cursor::Drop(size_t slot) {
    if (m_keys[slot] == kGone) return;
    if (m_posValid) {
        auto it = m_pos.find(m_keys[slot]);
        // SQLite may give a freed row id to a new row, so one id can stand in two slots; the map
        // entry goes only if it points at this slot.
        if (it != m_pos.end() && it->second == slot) m_pos.erase(it);
    }
    m_keys[slot] = kGone;
    --m_live;
}

// Squeezes the empty slots out once they outnumber the rows; the position
// keeps its row (or, on a deleted one, its place before the next row).
void Cursor::Compact() {
    const size_t dead = m_keys.size() - m_live;
    // Nothing is squeezed below 1024 empty slots, and above that only once they are at least as
    // many as the rows, which keeps the copying rare. With 3000 slots, 1499 empty ones stay and
    // the 1500th triggers it.
    if (dead < 1024 || dead < m_live) return;
    std::vector<int64_t> kept;
    kept.reserve(m_live);
    size_t newIdx = 0;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        // If the position's slot is empty, kept.size() is the place of the next row. For slots 10,
        // empty, 30 with the position on the empty one, the new position is 1, which holds 30.
        if (i == m_idx) newIdx = kept.size();
        if (m_keys[i] != kGone) kept.push_back(m_keys[i]);
    }
    if (m_idx >= m_keys.size()) newIdx = kept.size();
    m_keys.swap(kept);
    m_idx = newIdx;
    // The slot numbers in the map are out of date after the swap, so it is dropped here and
    // rebuilt by the next BuildPositions.
    ResetKeys();
}

void Cursor::BuildPositions() {
    if (m_posValid) return;
    m_pos.clear();
    m_pos.reserve(m_live);
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] != kGone) m_pos.emplace(m_keys[i], i);
    m_posValid = true;
}

// Lands on the first row at or after `from` that still exists, reading it;
// rows deleted through other cursors drop out of the keyset on the way.
void Cursor::SettleForward(size_t from) {
    if (!m_snapshot) {
        // The slots before m_firstLive are all empty, so starting there saves walking over them
        // again when rows are repeatedly deleted from the front.
        if (from < m_firstLive) from = m_firstLive;
        const bool fromFirst = from == m_firstLive;
        while (from < m_keys.size()) {
            if (m_keys[from] != kGone) {
                if (LoadRow(from, 1)) break;
                Drop(from);
            }
            ++from;
        }
        // The mark may move only when the walk began on it, since only then are all the slots
        // before the new place known to be empty.
        if (fromFirst) m_firstLive = from;
    }
    if (from < Slots()) {
        m_idx = from;
        m_state = State::OnRow;
    } else {
        m_idx = Slots();
        m_state = State::AfterLast;
    }
}

void Cursor::SettleBackward(ptrdiff_t from) {
    if (!m_snapshot)
        while (from >= 0) {
            if (m_keys[from] != kGone) {
                if (LoadRow(static_cast<size_t>(from), -1)) break;
                Drop(static_cast<size_t>(from));
            }
            --from;
        }
    if (from >= 0) {
        m_idx = static_cast<size_t>(from);
        m_state = State::OnRow;
    } else {
        m_idx = 0;
        m_state = State::BeforeFirst;
    }
}

// Every move and find starts here, so a pending AddNew or Edit is discarded even if the call then
// throws or finds nothing.
void Cursor::Reposition() {
    m_conn->CheckOpen();
    m_mode = Mode::None;
    m_buffer.clear();
}

void Cursor::MoveFirst() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    Reposition();
    if (Count() == 0) Raise(kErrNoCurrentRecord, L"No current record.");
    SettleForward(0);
}

void Cursor::MoveLast() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    Reposition();
    if (Count() == 0) Raise(kErrNoCurrentRecord, L"No current record.");
    SettleBackward(static_cast<ptrdiff_t>(Slots()) - 1);
    // When the backward walk finds every row gone, the cursor ends in the same state as after
    // MoveFirst on such a keyset, with no current row and at the end.
    if (m_state == State::BeforeFirst) m_state = State::AfterLast;
}

void Cursor::MoveNext() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    Reposition();
    if (IsEOF()) Raise(kErrNoCurrentRecord, L"No current record.");
    switch (m_state) {
        case State::BeforeFirst: SettleForward(0); break;
        case State::OnRow: SettleForward(m_idx + 1); break;
        // The search starts at m_idx itself, not one further: the slot is empty or, after Compact
        // or RecordCount closed the gap, already holds the next row, which adding one would skip.
        case State::OnDeleted: SettleForward(m_idx); break;
        case State::AfterLast: break;
    }
}

void Cursor::MovePrev() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    Reposition();
    if (IsBOF()) Raise(kErrNoCurrentRecord, L"No current record.");
    switch (m_state) {
        case State::AfterLast: SettleBackward(static_cast<ptrdiff_t>(Slots()) - 1); break;
        case State::OnRow:
        case State::OnDeleted: SettleBackward(static_cast<ptrdiff_t>(m_idx) - 1); break;
        case State::BeforeFirst: break;
    }
}

// Tries the nearest row in the search direction first, then asks the table for all matching ids
// and picks the nearest one that is in this cursor. Matches outside the keyset, such as rows
// filtered out or added elsewhere later, are ignored. The position changes only on success.
bool Cursor::FindRow(Find how, const std::wstring& criterion) {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    Reposition();
    if (m_snapshot) Raise(kErrNotSupported, L"Find is not supported on a read-only query result.");
    SqlPart crit = ParseCriterion(criterion, m_table);
    const ptrdiff_t n = static_cast<ptrdiff_t>(m_keys.size());
    ptrdiff_t start = 0;
    int step = 1;
    switch (how) {
        case Find::First: start = 0; break;
        case Find::Last: start = n - 1; step = -1; break;
        // After the last row the start is n, and for a backward search before the first row it is
        // -1; both lie outside the slots and give false below.
        case Find::Next:
            start = m_state == State::BeforeFirst ? 0
                    : m_state == State::OnRow     ? static_cast<ptrdiff_t>(m_idx) + 1
                    : m_state == State::OnDeleted ? static_cast<ptrdiff_t>(m_idx)
                                                  : n;
            break;
        case Find::Prev:
            start = m_state == State::AfterLast ? n - 1
                    : m_state == State::BeforeFirst ? -1
                                                    : static_cast<ptrdiff_t>(m_idx) - 1;
            step = -1;
            break;
    }
    // Empty slots hold no row: start on the first row in the search direction.
    if (step > 0 && start < static_cast<ptrdiff_t>(m_firstLive)) start = static_cast<ptrdiff_t>(m_firstLive);
    while (start >= 0 && start < n && m_keys[start] == kGone) start += step;
    if (start < 0 || start >= n) return false;
    // The row next in line is often the one wanted (the pools take their first row).
    {
        Stmt s = m_conn->Prepare("SELECT 1 FROM " + m_qTable + " WHERE _rowid_=? AND (" + crit.sql + ")");
        s.Bind(1, Value::MakeInt(m_keys[start]));
        // Parameter 1 is the row id, so the criterion's values begin at 2.
        s.BindAll(crit.binds, 2);
        if (s.Step()) {
            m_idx = static_cast<size_t>(start);
            m_state = State::OnRow;
            return true;
        }
    }
    std::vector<int64_t> match;
    {
        Stmt s = m_conn->Prepare("SELECT _rowid_ FROM " + m_qTable + " WHERE (" + crit.sql + ")");
        s.BindAll(crit.binds);
        while (s.Step()) match.push_back(s.ColumnInt(0));
    }
    if (match.empty()) return false;
    ptrdiff_t found = -1;
    if (match.size() <= 64) {
        // Few matches (a find by id): their slots from the row-id map.
        BuildPositions();
        for (int64_t r : match) {
            auto it = m_pos.find(r);
            if (it == m_pos.end()) continue;
            ptrdiff_t slot = static_cast<ptrdiff_t>(it->second);
            // Forward keeps the lowest slot at or after start, backward the highest at or before
            // it. With matches in slots 7, 3 and 9 and a forward start at 4, slot 7 is taken, 3
            // lies before the start and 9 is farther away.
            if (step > 0 ? slot >= start && (found < 0 || slot < found) : slot <= start && slot > found) found = slot;
        }
    } else {
        std::unordered_set<int64_t> set(match.begin(), match.end());
        for (ptrdiff_t i = start; i >= 0 && i < n; i += step)
            if (m_keys[i] != kGone && set.count(m_keys[i])) {
                found = i;
                break;
            }
    }
    if (found < 0) return false;
    m_idx = static_cast<size_t>(found);
    m_state = State::OnRow;
    return true;
}

bool Cursor::EditMatching(const std::wstring& criterion) {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    Reposition();
    if (m_snapshot) Raise(kErrNotSupported, L"Find is not supported on a read-only query result.");
    SqlPart crit = ParseCriterion(criterion, m_table);
    if (m_conn->ReadOnly()) Raise(kErrReadOnly, L"Cannot update: the object is read-only.");
    std::vector<std::pair<size_t, int64_t>> found;   // slot, row
    {
        Stmt s = m_conn->Prepare("SELECT _rowid_ FROM " + m_qTable + " WHERE (" + crit.sql + ")");
        s.BindAll(crit.binds);
        BuildPositions();
        while (s.Step()) {
            auto it = m_pos.find(s.ColumnInt(0));
            if (it != m_pos.end()) found.emplace_back(it->second, it->first);
        }
    }
    if (found.empty()) return false;
    // The pairs sort by slot, so the rows stand in cursor order and the last one is where Update
    // leaves the position.
    std::sort(found.begin(), found.end());
    m_editRows.clear();
    for (auto& f : found) m_editRows.push_back(f.second);
    m_editLastSlot = found.back().first;
    // On the first of them until the write succeeds (where a refused first
    // row leaves a row-by-row edit).
    m_idx = found.front().first;
    m_state = State::OnRow;
    m_mode = Mode::EditMatching;
    return true;
}

int Cursor::FieldIndex(const wchar_t* field) const {
    if (!field) field = L"";
    // Readers name fields by the same texts over and over: remember where each
    // text pointed last, and take it when the text is still that field's name.
    NameSlot& slot = m_names[(reinterpret_cast<uintptr_t>(field) >> 3) % m_names.size()];
    // The slot is chosen by the text's address, and a buffer can be reused for another name, so
    // the field's name is compared as well. That comparison is exact; a name in different case
    // goes through the search below, which ignores case.
    if (slot.text == field && m_fields[slot.index].name == field) return slot.index;
    const size_t n = std::char_traits<wchar_t>::length(field);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (EqualNoCase(m_fields[i].name.data(), m_fields[i].name.size(), field, n)) {
            slot.text = field;
            slot.index = static_cast<int>(i);
            return static_cast<int>(i);
        }
    Raise(kErrItemNotFound, L"Item not found in this collection: the field '" + std::wstring(field, n) + L"'.");
}

void Cursor::NeedCurrent() const {
    m_conn->CheckOpen();
    if (m_state == State::OnDeleted) Raise(kErrRecordDeleted, L"The record is deleted.");
    if (m_state != State::OnRow || Count() == 0) Raise(kErrNoCurrentRecord, L"No current record.");
}

const Value& Cursor::Get(const std::wstring& field) { return Get(FieldIndex(field.c_str())); }

// The result refers to the edit buffer, the snapshot or the one-row cache, so copy it before a
// call that changes them. During AddNew an unset field reads as null, not as its default; during
// an edit it reads from the current row.
const Value& Cursor::Get(int index) {
    static const Value kNull;
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        Raise(kErrItemNotFound, L"Item not found in this collection.");
    if (m_mode != Mode::None) {
        auto it = m_buffer.find(index);
        if (it != m_buffer.end()) return it->second;
        if (m_mode == Mode::Add) return kNull;
    }
    NeedCurrent();
    if (m_snapshot) return m_rows[m_idx][index];
    const int64_t row = m_keys[m_idx];
    // A changed generation makes the cached row stale even for the same row id, which is how
    // writes through other cursors show up.
    if ((m_cacheRow != row || m_cacheGen != m_conn->Generation()) && !LoadRow(m_idx, 0))
        Raise(kErrRecordDeleted, L"The record is deleted.");
    return m_cache[index];
}

void Cursor::Set(const std::wstring& field, const Value& v) {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    int idx = FieldIndex(field.c_str());
    if (m_mode == Mode::None) Raise(kErrUpdateWithoutEdit, L"Update or CancelUpdate without AddNew or Edit.");
    // The value is converted here rather than in Update, so a conversion that throws does so at
    // the field concerned and leaves its earlier buffered value in place.
    m_buffer[idx] = ConvertForField(m_fields[idx], v);
}

void Cursor::AddNew() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    if (m_snapshot || m_conn->ReadOnly()) Raise(kErrReadOnly, L"Cannot update: the object is read-only.");
    m_buffer.clear();
    m_mode = Mode::Add;
}

void Cursor::Edit() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    if (m_snapshot || m_conn->ReadOnly()) Raise(kErrReadOnly, L"Cannot update: the object is read-only.");
    m_mode = Mode::None;
    m_buffer.clear();
    NeedCurrent();
    // The keyset may still list a row deleted through another cursor, so the table is asked before
    // the edit begins.
    if (!Exists(m_keys[m_idx])) Raise(kErrRecordDeleted, L"The record is deleted.");
    m_editRow = m_keys[m_idx];
    m_mode = Mode::Edit;
}

// Placeholders and values are added in one pass over the buffer, so their order agrees. Callers
// bind row ids after these values.
std::string Cursor::SetClause(std::vector<Value>& binds) const {
    std::string sets;
    for (auto& [i, v] : m_buffer) {
        sets += (sets.empty() ? "" : ", ") + QuoteIdent(m_fields[i].name) + "=?";
        binds.push_back(v);
    }
    return sets;
}

void Cursor::Update() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    if (m_mode == Mode::None) Raise(kErrUpdateWithoutEdit, L"Update or CancelUpdate without AddNew or Edit.");
    std::vector<Value> binds;
    if (m_mode == Mode::Add) {
        std::string cols, qs;
        for (auto& [i, v] : m_buffer) {
            cols += (cols.empty() ? "" : ", ") + QuoteIdent(m_fields[i].name);
            qs += qs.empty() ? "?" : ", ?";
            binds.push_back(v);
        }
        std::string sql = cols.empty() ? "INSERT INTO " + m_qTable + " DEFAULT VALUES"
                                       : "INSERT INTO " + m_qTable + " (" + cols + ") VALUES (" + qs + ")";
        Stmt s = m_conn->Prepare(sql);
        s.BindAll(binds);
        s.Step();
        // The new row goes to the end whatever the sort or filter says, until a Requery puts it in
        // its place or leaves it out.
        m_keys.push_back(m_conn->LastRowid());
        ++m_live;
        if (m_posValid) m_pos.emplace(m_keys.back(), m_keys.size() - 1);
        // A cursor that stood after its last row stays there.
        if (m_state == State::AfterLast) m_idx = m_keys.size();
    } else if (m_mode == Mode::EditMatching) {
        if (!m_buffer.empty()) {
            constexpr size_t kChunk = 256;   // row ids bound per statement
            const std::string sets = SetClause(binds);
            int64_t changed = 0;
            for (size_t at = 0; at < m_editRows.size(); at += kChunk) {
                // For 600 rows the statements cover 256, 256 and 88 row ids.
                const size_t n = std::min(kChunk, m_editRows.size() - at);
                std::string sql = "UPDATE " + m_qTable + " SET " + sets + " WHERE _rowid_ IN (?";
                for (size_t k = 1; k < n; ++k) sql += ",?";
                Stmt s = m_conn->Prepare(sql + ")");
                s.BindAll(binds);
                for (size_t k = 0; k < n; ++k)
                    s.Bind(static_cast<int>(binds.size() + k) + 1, Value::MakeInt(m_editRows[at + k]));
                s.Step();
                changed += m_conn->Changes();
            }
            if (changed != static_cast<int64_t>(m_editRows.size())) Raise(kErrRecordDeleted, L"The record is deleted.");
        }
        m_idx = m_editLastSlot;
        m_editRows.clear();
    } else {
        if (!m_buffer.empty()) {
            Stmt s = m_conn->Prepare("UPDATE " + m_qTable + " SET " + SetClause(binds) + " WHERE _rowid_=?");
            s.BindAll(binds);
            s.Bind(static_cast<int>(binds.size()) + 1, Value::MakeInt(m_editRow));
            s.Step();
            // SQLite counts a matched row as changed even if the new values equal the old ones, so
            // zero means the row is gone.
            if (m_conn->Changes() == 0) Raise(kErrRecordDeleted, L"The record is deleted.");
        }
    }
    // Reached only when the write succeeded: after a throw the mode and buffered values remain, so
    // the caller can correct a field and call Update again, or cancel.
    m_mode = Mode::None;
    m_buffer.clear();
}

void Cursor::Delete() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    if (m_snapshot || m_conn->ReadOnly()) Raise(kErrReadOnly, L"Cannot update: the object is read-only.");
    m_mode = Mode::None;
    m_buffer.clear();
    NeedCurrent();
    int64_t row = m_keys[m_idx];
    // The row leaves the cursor only once the engine has deleted it: a refused
    // delete leaves the cursor on its row.
    Stmt s = m_conn->Prepare("DELETE FROM " + m_qTable + " WHERE _rowid_=?");
    s.Bind(1, Value::MakeInt(row));
    s.Step();
    const bool wasGone = m_conn->Changes() == 0;
    Drop(m_idx);
    m_state = State::OnDeleted;
    Compact();
    // Raised last, after the slot is emptied, so the cursor is already off the missing row and
    // MoveNext can go on from there.
    if (wasGone) Raise(kErrRecordDeleted, L"The record is deleted.");
}

// Reads all row ids of the table, so the cost grows with the table and not with the cursor. The
// filter is not applied again: a row edited so that it no longer matches is still counted until a
// Requery.
long Cursor::RecordCount() {
    std::lock_guard<std::recursive_mutex> g(m_conn->Mutex());
    m_conn->CheckOpen();
    if (m_snapshot) return static_cast<long>(m_rows.size());
    // Drop rows that other cursors deleted, keeping the position on its row.
    std::unordered_set<int64_t> live;
    {
        Stmt s = m_conn->Prepare("SELECT _rowid_ FROM " + m_qTable);
        while (s.Step()) live.insert(s.ColumnInt(0));
    }
    std::vector<int64_t> kept;
    kept.reserve(m_live);
    size_t newIdx = 0;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const bool alive = m_keys[i] != kGone && live.count(m_keys[i]);
        if (i == m_idx) {
            newIdx = kept.size();
            // The position then marks the gap before the next row. With rows 10, 20, 30 and the
            // cursor on a deleted 20, the kept rows are 10 and 30, the position is 1, and MoveNext
            // lands on 30.
            if (m_state == State::OnRow && !alive) m_state = State::OnDeleted;
        }
        if (alive) kept.push_back(m_keys[i]);
    }
    if (m_idx >= m_keys.size()) newIdx = kept.size();
    m_keys.swap(kept);
    m_idx = newIdx;
    ResetKeys();
    if ((m_state == State::OnRow || m_state == State::OnDeleted) && m_keys.empty()) m_state = State::AfterLast;
    return static_cast<long>(m_keys.size());
}

}  // namespace dao::detail
