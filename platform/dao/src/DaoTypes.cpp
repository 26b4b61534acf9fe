/*
 * Converts between the variants callers use and the values the engine stores, and gives variants
 * their conversions and comparison. ToValue and FromValue are the two directions; ChangeType goes
 * through both, with ConvertForField between them. Truth is kept as -1 and falsehood as 0
 * throughout, so a Boolean read as a number gives -1.
 */
#include <dao/DaoTypes.h>
#include <dao/DaoException.h>

#include "Convert.h"

using namespace dao::detail;

namespace dao::detail {

Value ToValue(const COleVariant& v) {
    switch (v.vt) {
        case VT_I4: return Value::MakeInt(v.lVal);
        case VT_I2: return Value::MakeInt(v.iVal);
        case VT_UI1: return Value::MakeInt(v.bVal);
        case VT_BOOL: return Value::MakeInt(v.boolVal ? -1 : 0);
        case VT_R8: return Value::MakeReal(v.dblVal);
        case VT_BSTR: return Value::MakeText(W(v.strVal));
        // Types not listed above, empty and null variants among them, become Null.
        default: return Value();
    }
}

// The stored kind and the field's type together choose the variant. An integer 3 gives a double in
// a double field and the text "3" in a text field.
COleVariant FromValue(const Value& v, short fieldType) {
    switch (v.kind) {
        case Value::Null: return COleVariant::Null();
        case Value::Text: return COleVariant(CString(v.s));
        case Value::Real:
            // A real number in a field of another type comes out as text with six decimals, so 2.5
            // reads as "2.500000".
            if (fieldType != kTypeDouble) return COleVariant(CString(std::to_wstring(v.r)));
            return COleVariant(v.r);
        case Value::Int:
            switch (fieldType) {
                case kTypeByte: return COleVariant(static_cast<BYTE>(v.i));
                case kTypeInteger: return COleVariant(static_cast<short>(v.i), VT_I2);
                case kTypeBoolean: return COleVariant(static_cast<short>(v.i ? -1 : 0), VT_BOOL);
                case kTypeDouble: return COleVariant(static_cast<double>(v.i));
                case kTypeLong: return COleVariant(static_cast<LONG>(v.i), VT_I4);
                default: return COleVariant(CString(std::to_wstring(v.i)));
            }
    }
    return COleVariant::Null();
}

void FillFieldInfo(const FieldMeta& f, CDaoFieldInfo& info) {
    info.m_strName = CString(f.name);
    info.m_nType = f.type;
    // Text fields report the size worked out by EffectiveTextSize, other types the stored size as
    // it is.
    info.m_lSize = f.type == kTypeText ? EffectiveTextSize(f) : f.size;
    info.m_lAttributes = f.attributes;
    info.m_nOrdinalPosition = static_cast<short>(f.ordinal);
    info.m_bRequired = f.required ? TRUE : FALSE;
    info.m_bAllowZeroLength = f.allowZeroLength ? TRUE : FALSE;
    info.m_strDefaultValue = CString(f.defaultValue);
}

}  // namespace dao::detail

void COleVariant::SetLong(LONG v, VARTYPE t) {
    // Cleared first so that an earlier long value does not survive when a narrower type is set
    // below.
    lVal = 0;
    switch (t) {
        case VT_I2: vt = VT_I2; iVal = static_cast<SHORT>(v); break;
        // Any nonzero number becomes -1, so setting 5 as a Boolean stores -1.
        case VT_BOOL: vt = VT_BOOL; boolVal = static_cast<SHORT>(v ? -1 : 0); break;
        case VT_UI1: vt = VT_UI1; bVal = static_cast<BYTE>(v); break;
        default: vt = VT_I4; lVal = v; break;
    }
}

CString COleVariant::ToString() const {
    switch (vt) {
        case VT_BSTR: return strVal;
        case VT_I4: return CString(std::to_wstring(lVal));
        case VT_I2: return CString(std::to_wstring(iVal));
        case VT_BOOL: return CString(std::to_wstring(boolVal));
        case VT_UI1: return CString(std::to_wstring(bVal));
        case VT_R8: {
            std::wstring s = std::to_wstring(dblVal);
            return CString(s);
        }
        default: return CString();
    }
}

LONG COleVariant::ToLong() const {
    switch (vt) {
        case VT_I4: return lVal;
        case VT_I2: return iVal;
        case VT_BOOL: return boolVal;
        case VT_UI1: return bVal;
        // The cast cuts towards zero: 2.9 gives 2 and -2.9 gives -2.
        case VT_R8: return static_cast<LONG>(dblVal);
        case VT_BSTR: {
            FieldMeta f;
            f.type = kTypeLong;
            f.name = L"value";
            try {
                Value v = ConvertForField(f, Value::MakeText(W(strVal)));
                return v.kind == Value::Int ? static_cast<LONG>(v.i) : 0;
            } catch (const CDaoException&) {
                return 0;   // a reader never throws: text that is no number reads as 0
            }
        }
        default: return 0;
    }
}

// Keeps the low eight bits, so a Boolean true, which is -1 as a long, gives 255.
BYTE COleVariant::ToByte() const { return static_cast<BYTE>(ToLong()); }

void COleVariant::ChangeType(VARTYPE t) {
    if (t == vt) return;
    if (t == VT_BSTR) {
        // The text is taken before Clear, which would otherwise wipe the value it is made from.
        CString s = ToString();
        Clear();
        vt = VT_BSTR;
        strVal = s;
        return;
    }
    if (t == VT_NULL || t == VT_EMPTY) {
        Clear();
        vt = t;
        return;
    }
    FieldMeta f;
    f.name = L"value";
    // Targets other than these four are converted as a long, so the resulting type can differ from
    // the one asked for.
    f.type = t == VT_UI1 ? kTypeByte : t == VT_I2 ? kTypeInteger : t == VT_BOOL ? kTypeBoolean
             : t == VT_R8 ? kTypeDouble : kTypeLong;
    // The result is built apart from this object, so an exception from the conversion leaves the
    // variant unchanged. Unlike in ToLong, it reaches the caller.
    Value v = ConvertForField(f, ToValue(*this));
    *this = FromValue(v, f.type);
}

// Null equals only Null. Text and doubles match only their own type, so the text "5" and the
// double 5.0 both differ from the long 5. The integer types compare by value across widths, so a
// Boolean true equals the long -1 but not 1.
bool operator==(const COleVariant& a, const COleVariant& b) {
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
    if (a.vt == VT_BSTR || b.vt == VT_BSTR) return a.vt == b.vt && a.strVal == b.strVal;
    if (a.vt == VT_R8 || b.vt == VT_R8) return a.vt == b.vt && a.dblVal == b.dblVal;
    return a.ToLong() == b.ToLong();
}

// Makes a quoted SQL text literal by doubling the single quotes inside: it's becomes 'it''s'. A
// null pointer gives the same result as an empty text, two quotes with nothing between.
CString DaoQuoteText(LPCTSTR text) {
    CString out(L'\'');
    for (LPCTSTR p = text; p && *p; ++p) {
        if (*p == L'\'') out += L'\'';
        out += *p;
    }
    out += L'\'';
    return out;
}
