// A private program folder for a test process: the build's program folder (NKDM_BIN_DIR) laid
// out again under the temporary folder, so that tests change its files without touching the
// build's. The device library must be a copy: the platform loads only a library that really
// lies in the program folder.
//
//     nkdm_test::ProgramFolder folder("status");         // <temp>/nkdm-status-<pid>, fresh
//     folder.LayOut();                                    // every file of the build's folder
//     CSysInfo::SetAppDir(CString::FromUtf8(folder.Path().string() + "/"));
#pragma once

#include <win/win.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

namespace nkdm_test {

// The build's program folder.
inline std::filesystem::path BuildBin()
{
    const char* bin = std::getenv("NKDM_BIN_DIR");
    return std::filesystem::path(bin != nullptr && *bin != '\0' ? bin : ".");
}

// What becomes of a file of the build's program folder.
enum class Take { Copy, Link, Leave };

// The files a run of the program makes (the program itself, its database, the card's state)
// are left; every other regular file is copied.
inline Take TakeShipped(const std::string& name)
{
    return name == "nKDM" || name == "nKDM.mdb" || name == "HostAPI.state" ? Take::Leave : Take::Copy;
}

// Every regular file but the modem's settings and state, which the test writes itself.
inline Take TakeAllButModemFiles(const std::string& name)
{
    return name == "HostAPI.so" || name.rfind("HostAPI.", 0) != 0 ? Take::Copy : Take::Leave;
}

// Lays the build's program folder out in dir (made when missing), each file as choose says.
inline void LayOutProgramFolder(const std::filesystem::path& dir,
                                const std::function<Take(const std::string&)>& choose = TakeShipped)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(BuildBin())) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        switch (choose(name)) {
        case Take::Copy:
            fs::copy_file(entry.path(), dir / name, fs::copy_options::overwrite_existing);
            break;
        case Take::Link:
            fs::create_symlink(entry.path(), dir / name);
            break;
        case Take::Leave:
            break;
        }
    }
}

// <temp>/nkdm-<name>-<pid>, empty at the start and removed at the end.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() /
                 ("nkdm-" + name + "-" + std::to_string(GetCurrentProcessId())))
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path);
    }
    ~ProgramFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    void LayOut(const std::function<Take(const std::string&)>& choose = TakeShipped) const
    {
        LayOutProgramFolder(m_path, choose);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(m_path / name) << text; }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

}  // namespace nkdm_test
