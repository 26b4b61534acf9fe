// Constants, the variant value and the description records of the DAO layer.
#pragma once

#include <win/win.h>

#include <utility>

// ---- recordset types and options ----
#define dbOpenTable 1
#define dbOpenDynaset 2
#define dbOpenSnapshot 4
#define dbFailOnError 128

// ---- field types ----
#define dbBoolean 1
#define dbByte 2
#define dbInteger 3
#define dbLong 4
#define dbDouble 7
#define dbText 10
#define dbLongBinary 11
#define dbMemo 12

// ---- field and table attributes ----
#define dbFixedField 0x1L
#define dbVariableField 0x2L
#define dbSystemObject ((long)0x80000002)

// ---- edit modes ----
#define dbEditNone 0
#define dbEditInProgress 1
#define dbEditAdd 2

// The general sort order: the locale text a new database is created with.
#define dbLangGeneral L";LANGID=0x0409;CP=1252;COUNTRY=0"

// ---- variant ----
typedef unsigned short VARTYPE;
enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
};

// A field value: 32-bit, 16-bit, byte, boolean, double or text, or null.
// The text of a VT_BSTR value is strVal. The To... readers convert from any
// type and never throw (null, and text that is no number, give 0 or an empty
// text); ChangeType converts in place and throws the engine's conversion error
// (3421, or 3349 out of range) when it cannot.
class COleVariant {
public:
    VARTYPE vt = VT_EMPTY;
    union {
        LONG lVal;
        SHORT iVal;
        BYTE bVal;
        SHORT boolVal;
        double dblVal;
    };
    CString strVal;

    COleVariant() : lVal(0) {}
    COleVariant(int v, VARTYPE t = VT_I4) { SetLong(v, t); }
    COleVariant(long v, VARTYPE t = VT_I4) { SetLong(static_cast<LONG>(v), t); }
    COleVariant(long long v, VARTYPE t = VT_I4) { SetLong(static_cast<LONG>(v), t); }
    COleVariant(unsigned int v, VARTYPE t = VT_I4) { SetLong(static_cast<LONG>(v), t); }
    COleVariant(unsigned long v, VARTYPE t = VT_I4) { SetLong(static_cast<LONG>(v), t); }
    COleVariant(short v, VARTYPE t = VT_I2) { SetLong(v, t); }
    COleVariant(BYTE v) : vt(VT_UI1), lVal(0) { bVal = v; }
    COleVariant(double v) : vt(VT_R8) { dblVal = v; }
    COleVariant(LPCTSTR s) : vt(s ? VT_BSTR : VT_NULL), lVal(0), strVal(s) {}
    COleVariant(const CString& s) : vt(VT_BSTR), lVal(0), strVal(s) {}
    COleVariant(CString&& s) noexcept : vt(VT_BSTR), lVal(0), strVal(std::move(s)) {}

    static COleVariant Null() { COleVariant v; v.vt = VT_NULL; return v; }
    BOOL IsNull() const { return vt == VT_NULL || vt == VT_EMPTY; }
    void Clear() { vt = VT_EMPTY; lVal = 0; strVal.Empty(); }
    void ChangeType(VARTYPE t);

    CString ToString() const;
    LONG ToLong() const;
    BYTE ToByte() const;

    friend bool operator==(const COleVariant& a, const COleVariant& b);

private:
    void SetLong(LONG v, VARTYPE t);
};

// Description of a field, as created and as listed.
struct CDaoFieldInfo {
    CString m_strName;
    short m_nType = dbText;
    long m_lSize = 0;
    long m_lAttributes = 0;
    short m_nOrdinalPosition = 0;
    BOOL m_bRequired = FALSE;
    BOOL m_bAllowZeroLength = FALSE;
    CString m_strDefaultValue;
};

// Description of a table, as listed.
struct CDaoTableDefInfo {
    CString m_strName;
    BOOL m_bUpdatable = TRUE;
    long m_lAttributes = 0;
    long m_lRecordCount = 0;
};

// A text as a quoted literal for a criterion: 'text' with each quote doubled.
CString DaoQuoteText(LPCTSTR text);
