/*
 * Turns caller text into tokens and the tokens into SQL fragments or a SELECT description. Lex
 * runs first and splits the whole text, so a stray character or open quote is reported before any
 * grammar is looked at. Criteria then go through the recursive CritParser and sort texts through a
 * simple loop, and both resolve field names with Column against the table's description.
 * ParseSelect has no table description, so it resolves nothing and cuts the WHERE and ORDER BY
 * parts out as raw text, in the forms ParseCriterion and ParseSort accept.
 */
#include "Expr.h"

#include <cwctype>

namespace dao::detail {

namespace {

// s holds a name without its brackets, a quoted text with its quotes resolved, or an operator; n
// and r hold the numbers. pos is the token's start in the source text, which ParseSelect needs to
// cut out clauses.
struct Tok {
    enum K { End, Ident, Bracket, Int, Real, Str, Op, LP, RP, Comma, Dot, Star, Semi, Minus } k = End;
    std::wstring s;
    int64_t n = 0;
    double r = 0;
    size_t pos = 0;
};

// Everything from 0x80 up counts as a letter, so accented names work whatever iswalpha says in the
// current locale.
bool IsIdentStart(wchar_t c) { return c == L'_' || std::iswalpha(c) || c >= 0x80; }
bool IsIdentChar(wchar_t c) { return IsIdentStart(c) || (c >= L'0' && c <= L'9'); }

// err comes from the entry point, so the shared lexer and Column report a bad criterion and a bad
// sort under different numbers.
[[noreturn]] void SyntaxError(long err, const std::wstring& text, const std::wstring& why) {
    Raise(err, L"Syntax error (" + why + L") in the expression '" + text + L"'.");
}

// The list ends with an End token whose pos is the text length. The parsers look one token ahead
// only from a token that is not End, so they need no bounds checks; keep that rule when adding
// lookahead.
std::vector<Tok> Lex(const std::wstring& text, long err) {
    std::vector<Tok> out;
    size_t i = 0, n = text.size();
    while (true) {
        while (i < n && std::iswspace(text[i])) ++i;
        Tok t;
        t.pos = i;
        if (i >= n) {
            out.push_back(t);
            return out;
        }
        wchar_t c = text[i];
        if (IsIdentStart(c)) {
            size_t b = i;
            while (i < n && IsIdentChar(text[i])) ++i;
            t.k = Tok::Ident;
            t.s = text.substr(b, i - b);
        } else if (c >= L'0' && c <= L'9') {
            size_t b = i;
            while (i < n && text[i] >= L'0' && text[i] <= L'9') ++i;
            bool real = false;
            // A point belongs to the number only with a digit after it: "1.5" is one Real, while
            // "1." becomes Int and Dot, which the grammar then rejects.
            if (i + 1 < n && text[i] == L'.' && text[i + 1] >= L'0' && text[i + 1] <= L'9') {
                real = true;
                ++i;
                while (i < n && text[i] >= L'0' && text[i] <= L'9') ++i;
            }
            // Without this "12abc" would split into a number and a name. It also turns away
            // exponents such as "1e5".
            if (i < n && IsIdentStart(text[i])) SyntaxError(err, text, L"bad number");
            std::wstring digits = text.substr(b, i - b);
            if (real) {
                t.k = Tok::Real;
                t.r = std::stod(digits);
            } else {
                // Any 18-digit number fits in int64_t, whose maximum has 19 digits, so stoll
                // cannot overflow and Operand can negate the result. Leading zeros count towards
                // the limit.
                if (digits.size() > 18) SyntaxError(err, text, L"number too large");
                t.k = Tok::Int;
                t.n = std::stoll(digits);
            }
        } else if (c == L'\'' || c == L'"') {
            // Quoted text; the quote character is written twice inside.
            wchar_t q = c;
            ++i;
            std::wstring v;
            while (true) {
                if (i >= n) SyntaxError(err, text, L"missing closing quote");
                // A quote followed by the same quote is text, otherwise it closes: 'it''s' gives
                // it's. The other quote character needs no doubling, so "it's" gives the same.
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        v += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += text[i++];
            }
            t.k = Tok::Str;
            t.s = std::move(v);
        } else if (c == L'[') {
            // The name runs to the first ']' with no escape for that character. Spaces and
            // reserved words are allowed inside, and "[]" is refused.
            size_t e = text.find(L']', i + 1);
            if (e == std::wstring::npos || e == i + 1) SyntaxError(err, text, L"bad bracketed name");
            t.k = Tok::Bracket;
            t.s = text.substr(i + 1, e - i - 1);
            i = e + 1;
        } else if (c == L'=' ) {
            t.k = Tok::Op; t.s = L"="; ++i;
        } else if (c == L'<' || c == L'>' || c == L'!') {
            t.k = Tok::Op;
            // Two-character operators are tried first, otherwise "<=" would become "<" and "=". A
            // lone "!" has no meaning and is refused.
            if (i + 1 < n && (text[i + 1] == L'=' || (c == L'<' && text[i + 1] == L'>'))) {
                t.s = text.substr(i, 2);
                i += 2;
            } else {
                if (c == L'!') SyntaxError(err, text, L"unexpected '!'");
                t.s = std::wstring(1, c);
                ++i;
            }
        } else if (c == L'(') { t.k = Tok::LP; ++i; }
        else if (c == L')') { t.k = Tok::RP; ++i; }
        else if (c == L',') { t.k = Tok::Comma; ++i; }
        else if (c == L'.') { t.k = Tok::Dot; ++i; }
        else if (c == L'*') { t.k = Tok::Star; ++i; }
        else if (c == L';') { t.k = Tok::Semi; ++i; }
        else if (c == L'-') { t.k = Tok::Minus; ++i; }
        else SyntaxError(err, text, std::wstring(L"unexpected '") + c + L"'");
        out.push_back(std::move(t));
    }
}

bool IsKw(const Tok& t, const wchar_t* kw) { return t.k == Tok::Ident && EqualNoCase(t.s, kw); }

// Bracketed names never match, because IsKw wants an Ident; [Order] is how a field called Order is
// written. ASC, DESC and DISTINCT are not listed, so a sort can name a field Desc without
// brackets.
bool IsReserved(const Tok& t) {
    for (const wchar_t* kw : {L"AND", L"OR", L"NOT", L"IS", L"NULL", L"SELECT", L"FROM", L"WHERE", L"ORDER", L"BY"})
        if (IsKw(t, kw)) return true;
    return false;
}

// Resolves "[Table.]field" at toks[i] to a quoted column name; advances i.
std::string Column(const std::vector<Tok>& toks, size_t& i, const TableMeta& table, const std::wstring& text,
                   long err) {
    const Tok& a = toks[i];
    if (!((a.k == Tok::Ident && !IsReserved(a)) || a.k == Tok::Bracket)) SyntaxError(err, text, L"field expected");
    std::wstring qual, name = a.s;
    ++i;
    if (toks[i].k == Tok::Dot) {
        // After the dot only a name can follow, so reserved words are not refused here: T.Order is
        // accepted where a bare Order is not.
        const Tok& b = toks[i + 1];
        if (!(b.k == Tok::Ident || b.k == Tok::Bracket)) SyntaxError(err, text, L"field expected after '.'");
        qual = name;
        name = b.s;
        i += 2;
    }
    // There is just one table to choose from, so a qualifier can only confirm it; the comparison
    // ignores case.
    if (!qual.empty() && !EqualNoCase(qual, table.name))
        Raise(kErrUnknownName, L"The engine does not recognise '" + qual + L"." + name +
                                   L"' as a valid field name or expression.");
    int idx = table.Find(name);
    if (idx < 0)
        Raise(kErrUnknownName, L"The engine does not recognise '" + name + L"' as a valid field name or expression.");
    return QuoteIdent(table.fields[idx].name);
}

// One method per precedence level, from Or (loosest) down to Operand. Each appends to m_out and
// advances m_i, so the "?" marks and the bound values grow in the same left-to-right order and
// match by position. For example a = 1 OR NOT b IS NULL gives ("a" = ?) OR NOT ("b" IS NULL) with
// the single value 1.
class CritParser {
public:
    CritParser(const std::wstring& text, const TableMeta& table, long err)
        : m_text(text), m_table(table), m_err(err), m_t(Lex(text, err)) {}

    // Good for one call, since the result is moved out. Tokens left after the condition, as in "a
    // = 1 b = 2", are an error; one closing semicolon is tolerated. An empty text fails in Operand
    // with "field expected".
    SqlPart Run() {
        Or();
        if (m_t[m_i].k == Tok::Semi && m_t[m_i + 1].k == Tok::End) ++m_i;
        if (m_t[m_i].k != Tok::End) SyntaxError(m_err, m_text, L"missing operator");
        return std::move(m_out);
    }

private:
    void Or() {
        And();
        while (IsKw(m_t[m_i], L"OR")) {
            ++m_i;
            m_out.sql += " OR ";
            And();
        }
    }
    void And() {
        Not();
        while (IsKw(m_t[m_i], L"AND")) {
            ++m_i;
            m_out.sql += " AND ";
            Not();
        }
    }
    // Calls itself so that NOT can be repeated, and sits below And, so NOT a = 1 AND b = 2 negates
    // the first comparison alone.
    void Not() {
        if (IsKw(m_t[m_i], L"NOT")) {
            ++m_i;
            m_out.sql += "NOT ";
            Not();
            return;
        }
        Pred();
    }
    void Pred() {
        // A parenthesis here opens a whole condition, not an operand: "(a) = 1" fails because the
        // inner Or finds no operator after a.
        if (m_t[m_i].k == Tok::LP) {
            ++m_i;
            m_out.sql += "(";
            Or();
            if (m_t[m_i].k != Tok::RP) SyntaxError(m_err, m_text, L"missing ')'");
            ++m_i;
            m_out.sql += ")";
            return;
        }
        m_out.sql += "(";
        Operand();
        const Tok& t = m_t[m_i];
        if (t.k == Tok::Op) {
            ++m_i;
            // The operator text comes from the fixed set Lex recognises, so copying it into the
            // SQL adds nothing of the caller's own.
            m_out.sql += " " + std::string(t.s == L"!=" ? "<>" : ToUtf8(t.s)) + " ";
            // NULL is reserved and so no operand: "a = NULL" raises an error, and a null test has
            // to use IS.
            Operand();
        } else if (IsKw(t, L"IS")) {
            ++m_i;
            bool neg = false;
            if (IsKw(m_t[m_i], L"NOT")) {
                neg = true;
                ++m_i;
            }
            if (!IsKw(m_t[m_i], L"NULL")) SyntaxError(m_err, m_text, L"NULL expected");
            ++m_i;
            m_out.sql += neg ? " IS NOT NULL" : " IS NULL";
        } else {
            SyntaxError(m_err, m_text, L"missing operator");
        }
        m_out.sql += ")";
    }
    void Operand() {
        const Tok& t = m_t[m_i];
        switch (t.k) {
            case Tok::Int: m_out.binds.push_back(Value::MakeInt(t.n)); m_out.sql += "?"; ++m_i; return;
            case Tok::Real: m_out.binds.push_back(Value::MakeReal(t.r)); m_out.sql += "?"; ++m_i; return;
            case Tok::Str: m_out.binds.push_back(Value::MakeText(t.s)); m_out.sql += "?"; ++m_i; return;
            // Lex keeps the sign apart from the digits, so it is joined to the number here and the
            // negative value is bound. A minus before a field or text is refused.
            case Tok::Minus: {
                const Tok& v = m_t[m_i + 1];
                if (v.k == Tok::Int) m_out.binds.push_back(Value::MakeInt(-v.n));
                else if (v.k == Tok::Real) m_out.binds.push_back(Value::MakeReal(-v.r));
                else SyntaxError(m_err, m_text, L"number expected after '-'");
                m_out.sql += "?";
                m_i += 2;
                return;
            }
            default: m_out.sql += Column(m_t, m_i, m_table, m_text, m_err); return;
        }
    }

    // Both are references to the caller's objects, which must outlive the parser.
    const std::wstring& m_text;
    const TableMeta& m_table;
    long m_err;
    std::vector<Tok> m_t;
    size_t m_i = 0;
    SqlPart m_out;
};

}  // namespace

SqlPart ParseCriterion(const std::wstring& text, const TableMeta& table, long errorCode) {
    return CritParser(text, table, errorCode).Run();
}

// "Name desc, [Id]" becomes "Name" DESC, "Id" ASC. A trailing comma fails because Column then
// meets the end, and a semicolon is not accepted here.
std::string ParseSort(const std::wstring& text, const TableMeta& table) {
    std::vector<Tok> t = Lex(text, kErrQuerySyntax);
    std::string out;
    size_t i = 0;
    if (t[0].k == Tok::End) return out;
    while (true) {
        std::string col = Column(t, i, table, text, kErrQuerySyntax);
        const char* dir = " ASC";
        if (IsKw(t[i], L"ASC")) ++i;
        else if (IsKw(t[i], L"DESC")) { dir = " DESC"; ++i; }
        if (!out.empty()) out += ", ";
        out += col + dir;
        if (t[i].k == Tok::Comma) { ++i; continue; }
        if (t[i].k == Tok::End) break;
        SyntaxError(kErrQuerySyntax, text, L"',' expected in the sort");
    }
    return out;
}

SelectSpec ParseSelect(const std::wstring& text) {
    const long err = kErrQuerySyntax;
    std::vector<Tok> t = Lex(text, err);
    SelectSpec spec;
    size_t i = 0;
    // Takes one table or column name and steps past it; a reserved word must be bracketed to pass.
    auto name = [&](const wchar_t* what) {
        if (!(t[i].k == Tok::Bracket || (t[i].k == Tok::Ident && !IsReserved(t[i]))))
            SyntaxError(err, text, std::wstring(what) + L" expected");
        return t[i++].s;
    };
    // A text such as "[My Table];" ends here with columns empty, meaning all. Other statements
    // fail here too: in "UPDATE t" the first word is read as the table and the second raises the
    // error.
    if (!IsKw(t[0], L"SELECT")) {
        spec.table = name(L"table name");
        if (t[i].k == Tok::Semi) ++i;
        if (t[i].k != Tok::End) SyntaxError(err, text, L"SELECT expected");
        return spec;
    }
    ++i;
    if (IsKw(t[i], L"DISTINCT") || IsKw(t[i], L"DISTINCTROW")) {
        spec.distinct = true;
        ++i;
    }
    if (t[i].k == Tok::Star) {
        ++i;
    } else {
        while (true) {
            std::wstring c = name(L"field");
            if (t[i].k == Tok::Dot) {
                ++i;
                c = name(L"field");   // the table is named after FROM
            }
            spec.columns.push_back(c);
            if (t[i].k != Tok::Comma) break;
            ++i;
        }
    }
    if (!IsKw(t[i], L"FROM")) SyntaxError(err, text, L"FROM expected");
    ++i;
    spec.table = name(L"table name");
    // Cuts from the source by position, because the tokens have lost their quotes and brackets and
    // could not be joined back into the same text.
    auto slice = [&](size_t from, size_t to) { return text.substr(t[from].pos, t[to].pos - t[from].pos); };
    if (IsKw(t[i], L"WHERE")) {
        size_t b = ++i;
        int depth = 0;
        // Works on tokens, so the word inside a quoted text does not end the condition: WHERE Note
        // = 'in order' ORDER BY Id gives the condition Note = 'in order' and the sort Id.
        while (t[i].k != Tok::End && t[i].k != Tok::Semi && !(depth == 0 && IsKw(t[i], L"ORDER"))) {
            if (t[i].k == Tok::LP) ++depth;
            if (t[i].k == Tok::RP) --depth;
            ++i;
        }
        spec.where = slice(b, i);
        // Both positions are equal when ORDER, a semicolon or the end directly follows WHERE,
        // which makes the slice empty.
        if (spec.where.empty()) SyntaxError(err, text, L"condition expected after WHERE");
    }
    if (IsKw(t[i], L"ORDER")) {
        ++i;
        if (!IsKw(t[i], L"BY")) SyntaxError(err, text, L"BY expected");
        size_t b = ++i;
        while (t[i].k != Tok::End && t[i].k != Tok::Semi) ++i;
        spec.order = slice(b, i);
    }
    if (t[i].k == Tok::Semi) ++i;
    if (t[i].k != Tok::End) SyntaxError(err, text, L"unexpected text after the statement");
    return spec;
}

}  // namespace dao::detail
