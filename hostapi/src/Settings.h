// The modem's settings file: "[Section]" and "Key = Value" lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostapi {

class Settings {
public:
    bool Load(const std::string& path);  // false when the file cannot be read
    void Set(const std::string& section, const std::string& key, const std::string& value);

    std::string Get(const std::string& section, const std::string& key, const std::string& def) const;
    int64_t GetInt(const std::string& section, const std::string& key, int64_t def) const;
    double GetDouble(const std::string& section, const std::string& key, double def) const;
    std::vector<std::string> GetList(const std::string& section, const std::string& key,
                                     const std::string& def) const;

private:
    // Keys compare case-insensitively: stored lower-case as "section/key".
    std::map<std::string, std::string> m_values;
};

std::string Trim(const std::string& s);
std::string Lower(std::string s);
std::vector<std::string> Split(const std::string& s, char sep);
bool ParseInt(const std::string& s, int64_t& out);

}  // namespace hostapi
