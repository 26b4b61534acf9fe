// A test suite's program: a program folder of its own (see ProgramFolder.h) made the
// program's folder, the shipped texts loaded from it and, where asked, its device library
// loaded with the virtual modem's controls bound.
//
//     s_program = std::make_unique<nkdm_test::TestProgram>("sms");    // in SetUpTestSuite
//     s_program->LoadDevice();
//     ASSERT_TRUE(s_program->Ready());                                  // in SetUp
//     s_program->Modem().UseFiles(s_program->Dir(), "...");             // before LoadApi()
#pragma once

#include "ResMgr/ResMgr.h"
#include "common/SysInfo.h"
#include "netapi/ApiLoader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ProgramFolder.h"
#include "VirtualModem.h"

namespace nkdm_test {

// The build's program folder made the program's folder, for tests that change none of its
// files; its texts are loaded once per process.
inline bool UseBuildProgramFolder()
{
    CSysInfo::SetAppDir(CString::FromUtf8(BuildBin().string() + "/"));
    static const bool texts = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    return texts;
}

class TestProgram {
public:
    explicit TestProgram(const std::string& name,
                         const std::function<Take(const std::string&)>& choose = TakeAllButModemFiles)
        : m_folder(name)
    {
        m_folder.LayOut(choose);
        CSysInfo::SetAppDir(CString::FromUtf8(m_folder.Path().string() + "/"));
        m_texts = CResMgr::Instance()->Init() == CResMgr::kInitOk;
    }
    ~TestProgram()
    {
        if (m_loader)
            m_loader->FreeDll();
    }
    TestProgram(const TestProgram&) = delete;
    TestProgram& operator=(const TestProgram&) = delete;

    // Loads the folder's device library and binds the modem's controls; false when either fails.
    bool LoadDevice()
    {
        m_loader = std::make_unique<CApiLoader>();
        m_device = m_loader->LoadDll() != FALSE && m_modem.Bind(m_loader->GetModule());
        return m_device;
    }

    bool TextsLoaded() const { return m_texts; }
    bool DeviceLoaded() const { return m_device; }
    // The texts, and the device library when it was asked for.
    bool Ready() const { return m_texts && (!m_loader || m_device); }

    const ProgramFolder& Folder() const { return m_folder; }
    const std::filesystem::path& Dir() const { return m_folder.Path(); }
    CApiLoader& Loader() { return *m_loader; }
    VirtualModem& Modem() { return m_modem; }

private:
    ProgramFolder m_folder;
    std::unique_ptr<CApiLoader> m_loader;
    VirtualModem m_modem;
    bool m_texts = false;
    bool m_device = false;
};

}  // namespace nkdm_test
