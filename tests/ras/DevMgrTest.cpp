// The setup-API stand-in: device lists, properties, and the property change
// that disables and enables a device.
#include <devmgr/testing.h>

#include "ModemFixture.h"

namespace {

using modemtest::VirtualModem;

// Returns the friendly names in list order. A refused list and an empty one both give an empty
// vector, so a test that has to tell them apart calls SetupDiGetClassDevs itself.
std::vector<CString> Names(const GUID* cls, DWORD flags) {
    std::vector<CString> out;
    HDEVINFO set = SetupDiGetClassDevs(cls, nullptr, nullptr, flags);
    if (set == INVALID_HANDLE_VALUE) return out;
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    // The index grows until the enumeration fails, so the loop needs no device count.
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &d); ++i) {
        TCHAR name[130] = {};
        if (SetupDiGetDeviceRegistryProperty(set, &d, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(name),
                                             sizeof name, nullptr))
            out.push_back(name);
        else
            out.push_back(_T("<none>"));
    }
    // The loop ends on any failure, and the last error tells the end of the list from a real one.
    // It has to be read before the list is destroyed, since that call may set it again.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    SetupDiDestroyDeviceInfoList(set);
    return out;
}

// Applies one state change to the device with this test id. The device list knows nothing of test
// ids, so the id is first turned into a friendly name and the list is searched for that name. The
// result is FALSE when no device matches or when either installer step fails. If two devices
// shared the name, both would be changed and the last result returned, so tests give their devices
// distinct names.
BOOL Change(DWORD id, DWORD state, DWORD scope) {
    HDEVINFO set = SetupDiGetClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    BOOL result = FALSE;
    DEVMGR_TEST_DEVICE want;
    DevMgrGetTestDevice(id, &want);
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &d); ++i) {
        TCHAR name[130] = {};
        if (!SetupDiGetDeviceRegistryProperty(set, &d, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(name),
                                              sizeof name, nullptr) ||
            want.friendlyName != name)
            continue;
        // The header names the install function and the rest of the block carries its arguments.
        // The block must be attached to the device before the installer is called, and && skips
        // that call when attaching fails.
        SP_PROPCHANGE_PARAMS p{};
        p.ClassInstallHeader.cbSize = sizeof p.ClassInstallHeader;
        p.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
        p.StateChange = state;
        p.Scope = scope;
        result = SetupDiSetClassInstallParams(set, &d, &p.ClassInstallHeader, sizeof p) &&
                 SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &d);
    }
    SetupDiDestroyDeviceInfoList(set);
    return result;
}

class DevMgr : public ::testing::Test {
protected:
    // The test devices and the modem's visibility live outside the fixture and would leak into the
    // next test. Showing the modem again undoes the FALSE set at the end of
    // VirtualModemIsListedAndRestarts.
    void TearDown() override {
        DevMgrClearTestDevices();
        DevMgrShowVirtualModem(TRUE);
    }
};

TEST_F(DevMgr, ClassListsHoldOnlyThatClass) {
    DevMgrAddTestDevice({GUID_DEVCLASS_MODEM, _T("Other Modem"), {_T("USB\\VID_1111&PID_2222")}});
    DevMgrAddTestDevice({GUID_DEVCLASS_NET, _T("Ethernet"), {_T("PCI\\VEN_1")}});
    DevMgrAddTestDevice({GUID_DEVCLASS_PORTS, _T(""), {}});
    EXPECT_EQ(Names(&GUID_DEVCLASS_MODEM, DIGCF_PRESENT), std::vector<CString>{_T("Other Modem")});
    // All three devices count here, including the port that has neither name nor hardware id.
    EXPECT_EQ(Names(nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT).size(), 3u);
    // A null class is accepted only together with DIGCF_ALLCLASSES.
    EXPECT_EQ(SetupDiGetClassDevs(nullptr, nullptr, nullptr, DIGCF_PRESENT), INVALID_HANDLE_VALUE);
}

TEST_F(DevMgr, PropertiesAskForTheirSize) {
    DevMgrAddTestDevice({GUID_DEVCLASS_PORTS, _T(""), {}});
    DevMgrAddTestDevice({GUID_DEVCLASS_MODEM, _T("M"), {_T("a"), _T("bc")}});
    HDEVINFO set = SetupDiGetClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES);
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    // Index 0 is the port added first, which has no hardware ids. That is reported as invalid
    // data, not as a buffer that is too small, so a caller can tell an absent property from one
    // that needs more room.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d));
    DWORD need = 0;
    EXPECT_FALSE(SetupDiGetDeviceRegistryProperty(set, &d, SPDRP_HARDWAREID, nullptr, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 1, &d));
    EXPECT_FALSE(SetupDiGetDeviceRegistryProperty(set, &d, SPDRP_HARDWAREID, nullptr, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(need, 6 * sizeof(TCHAR));  // "a\0bc\0\0"
    // The size came back in bytes, so it serves as the length of a byte vector without conversion.
    std::vector<BYTE> buf(need);
    DWORD type = 0;
    ASSERT_TRUE(SetupDiGetDeviceRegistryProperty(set, &d, SPDRP_HARDWAREID, &type, buf.data(), need, &need));
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // The explicit length of 5 keeps the embedded nulls in the comparison; a plain string would
    // end after "a". The sixth character, the null that closes the list, is left out.
    EXPECT_EQ(std::wstring(reinterpret_cast<TCHAR*>(buf.data()), 5), std::wstring(L"a\0bc\0", 5));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(DevMgr, PropertyChangeWithFailures) {
    DWORD ok = DevMgrAddTestDevice({GUID_DEVCLASS_MODEM, _T("Good"), {_T("x")}});
    DEVMGR_TEST_DEVICE bad{GUID_DEVCLASS_MODEM, _T("Bad"), {_T("y")}};
    // The two flags are independent: disabling fails in the scope tried below, while enabling
    // fails in the global scope and still works in the config-specific one.
    bad.failDisable = TRUE;
    bad.failEnableGlobal = TRUE;
    DWORD badId = DevMgrAddTestDevice(bad);
    EXPECT_TRUE(Change(ok, DICS_DISABLE, DICS_FLAG_CONFIGSPECIFIC));
    EXPECT_FALSE(Change(badId, DICS_DISABLE, DICS_FLAG_CONFIGSPECIFIC));
    EXPECT_FALSE(Change(badId, DICS_ENABLE, DICS_FLAG_GLOBAL));
    EXPECT_TRUE(Change(badId, DICS_ENABLE, DICS_FLAG_CONFIGSPECIFIC));
    DEVMGR_TEST_DEVICE got;
    ASSERT_TRUE(DevMgrGetTestDevice(ok, &got));
    EXPECT_FALSE(got.enabled);
    EXPECT_EQ(got.disableCalls, 1u);
    ASSERT_TRUE(DevMgrGetTestDevice(badId, &got));
    EXPECT_TRUE(got.enabled);
    // Two enable calls were made for this device and one is counted, so the refused global attempt
    // leaves the counter alone.
    EXPECT_EQ(got.enableCalls, 1u);
}

TEST_F(DevMgr, VirtualModemIsListedAndRestarts) {
    VirtualModem modem;
    std::vector<CString> names = Names(&GUID_DEVCLASS_MODEM, DIGCF_PRESENT);
    ASSERT_EQ(names, std::vector<CString>{_T("KESTRO Data Card Modem")});
    UINT port = 0;
    EXPECT_TRUE(DevMgrGetModemPort(_T("KESTRO Data Card Modem"), &port));
    EXPECT_EQ(port, 3u);

    HDEVINFO set = SetupDiGetClassDevs(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    // Index 0 is the virtual modem because no test devices have been added here.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d));
    SP_PROPCHANGE_PARAMS p{};
    p.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE};
    p.StateChange = DICS_DISABLE;
    p.Scope = DICS_FLAG_CONFIGSPECIFIC;
    ASSERT_TRUE(SetupDiSetClassInstallParams(set, &d, &p.ClassInstallHeader, sizeof p));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &d));
    SetupDiDestroyDeviceInfoList(set);
    // The setup layer and the device library must agree that the port is gone: the lookup by name
    // fails and the library reports port 0.
    EXPECT_FALSE(DevMgrGetModemPort(_T("KESTRO Data Card Modem"), &port));
    EXPECT_EQ(modem.Port(), 0u);
    // Disabled, it is still in the list, so that it can be enabled.
    EXPECT_EQ(Names(&GUID_DEVCLASS_MODEM, DIGCF_PRESENT).size(), 1u);

    set = SetupDiGetClassDevs(&GUID_DEVCLASS_MODEM, nullptr, nullptr, DIGCF_PRESENT);
    // Device data belongs to the list it was read from, so d is filled again from the new list.
    // The block p is reused with only its state changed.
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d));
    p.StateChange = DICS_ENABLE;
    ASSERT_TRUE(SetupDiSetClassInstallParams(set, &d, &p.ClassInstallHeader, sizeof p));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &d));
    SetupDiDestroyDeviceInfoList(set);
    EXPECT_TRUE(DevMgrGetModemPort(_T("KESTRO Data Card Modem"), &port));
    EXPECT_EQ(modem.Port(), 3u);

    DevMgrShowVirtualModem(FALSE);
    EXPECT_TRUE(Names(&GUID_DEVCLASS_MODEM, DIGCF_PRESENT).empty());
}

}  // namespace
