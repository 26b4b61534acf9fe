// Entry rules of PIN and PUK codes, and the 8-bit copy of a code that goes to
// the device. Codes never reach a log, a message box or a file; the copies
// here are overwritten before their memory is given back.
#pragma once

#include <win/win.h>

#include <string>

namespace pincode {

// What a SIM accepts.
constexpr int kPinMinLen = 4;
constexpr int kPinMaxLen = 8;
constexpr int kPukLen = 8;

// "SysConfig.dat" [UI Customization] "PIN Max Length"; 8 when the key is
// missing or outside what a SIM accepts (4 to 8).
int PinMaxLength();

// Digits only.
BOOL IsDigits(const CString& code);
// kPinMinLen to maxLen digits.
BOOL IsValidPin(const CString& code, int maxLen);
// Exactly kPukLen digits.
BOOL IsValidPuk(const CString& code);

// Overwrites the text and empties it.
void Wipe(CString& code);

}  // namespace pincode

// A code as 8-bit text of the system code page, wiped when it goes.
class CPinCodeA {
public:
    explicit CPinCodeA(const CString& code);
    ~CPinCodeA();
    CPinCodeA(const CPinCodeA&) = delete;
    CPinCodeA& operator=(const CPinCodeA&) = delete;

    const char* c_str() const { return m_text.c_str(); }

private:
    std::string m_text;
};
