// What the modem port reads in command mode, as pure functions of the bytes:
// the line being typed and the command of a finished line.
#pragma once

#include <cstdint>
#include <string>

namespace hostapi {

// The command line as a terminal types it: CR ends it, LF is ignored,
// backspace and DEL take back a character, at most 256 characters are kept.
class AtLineEditor {
public:
    // True when c ended a line; line then holds it with blanks trimmed (maybe empty).
    bool Feed(char c, std::string& line);
    void Clear() { m_line.clear(); }

private:
    std::string m_line;
};

// Online data as it passes: three '+' in a row are the escape to command mode.
class AtEscape {
public:
    // True for the third '+' of a run; any other byte starts over.
    bool Feed(char c);
    void Clear() { m_run = 0; }

private:
    int m_run = 0;
};

enum class AtKind {
    None,       // not an AT command: ignored
    Ok,         // a setting the port accepts as it is
    EchoOn,     // ATE1
    EchoOff,    // ATE0, ATZ, AT&F
    SetRate,    // AT+IPR=<rate> with a rate the port has
    QueryRate,  // AT+IPR?
    Info,       // ATI
    Hangup,     // ATH, ATH0
    Online,     // ATO, ATO0
    Dial,       // ATD[T|P]<dial characters>
    Error,      // anything else, a bad rate or a number that is no data dial
};

struct AtCommand {
    AtKind kind = AtKind::None;
    uint32_t rate = 0;     // SetRate
    std::string number;    // Dial, without T or P
};

// A finished line (case does not matter).
AtCommand ParseAtCommand(const std::string& line);

}  // namespace hostapi
