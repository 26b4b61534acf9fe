// Parsing of the texts callers hand to the layer: find criteria, sort texts
// and the SELECT statements recordsets are opened on. Each is turned into SQL
// whose names come only from the table's field list (quoted) and whose values
// are bound parameters, so no text inside a value can change the statement.
#pragma once

#include "Engine.h"

#include <string>
#include <vector>

namespace dao::detail {

struct SqlPart {
    std::string sql;
    std::vector<Value> binds;
};

// Criterion (the WHERE text of a find or filter). Comparisons = <> != < > <= >=,
// IS [NOT] NULL, AND, OR, NOT, parentheses; operands are fields (optionally
// "Table.field" or "[field]"), integers and quoted texts ('..' or ".." with the
// quote doubled inside). Raises errorCode on bad syntax, 3070 on unknown names.
SqlPart ParseCriterion(const std::wstring& text, const TableMeta& table, long errorCode = kErrCriterionSyntax);

// Sort text: "field [ASC|DESC], ...". Empty text gives empty SQL.
std::string ParseSort(const std::wstring& text, const TableMeta& table);

// SELECT [DISTINCT] * | field, ... FROM table [WHERE criterion] [ORDER BY sort] [;]
// A bare table name stands for SELECT * FROM it.
struct SelectSpec {
    std::wstring table;
    bool distinct = false;
    std::vector<std::wstring> columns;   // empty: all
    std::wstring where;                  // raw criterion text
    std::wstring order;                  // raw sort text
};
SelectSpec ParseSelect(const std::wstring& text);

}  // namespace dao::detail
