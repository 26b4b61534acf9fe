// A fresh folder for one test that the program takes as its own folder; removed afterwards.
#pragma once

#include <win/win.h>

#include "common/SysInfo.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempFolder {
public:
    TempFolder()
    {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            m_dir = base / ("nkdm-test-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(m_dir))
                break;
        }
        CSysInfo::SetAppDir(CString::FromUtf8(m_dir.string()));
    }
    ~TempFolder()
    {
        CSysInfo::SetAppDir(_T(""));
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path Native(const std::string& name) const { return m_dir / name; }
    CString Path(const std::string& name) const { return CString::FromUtf8(Native(name).string()); }

    // Written under another name and renamed, as the program's own writes are, so that
    // readers see a new file.
    void Write(const std::string& name, const std::string& content) const
    {
        const auto tmp = Native(name + ".new");
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << content;
        }
        std::filesystem::rename(tmp, Native(name));
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Native(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Native(name)); }

private:
    std::filesystem::path m_dir;
};
