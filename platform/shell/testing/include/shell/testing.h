// The power-state stand-in's test fake, for tests only: the program never links this.
#pragma once

#include <shell/power.h>

#include <mutex>
#include <string>
#include <vector>

namespace shell {

// Keeps what was asked instead of holding the machine awake.
class RecordingInhibitor : public Inhibitor {
public:
    bool Acquire(const std::string& why) override;
    void Release() override;
    const char* Name() const override { return "recording"; }
    bool Held() const;
    std::vector<std::string> Calls() const;   // "acquire" / "release", in order
    void Refuse(bool refuse);

private:
    mutable std::mutex m_lock;
    bool m_held = false;
    bool m_refuse = false;
    std::vector<std::string> m_calls;
};

}  // namespace shell
