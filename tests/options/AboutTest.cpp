// The About box with and without the customised texts of "SysConfig.dat", its link, and the
// useful-numbers picture.
#include "OptionsFixture.h"

#include "ResMgr/ResMgr.h"
#include "mainfram/AboutDlg.h"
#include "mainfram/KVUsefulNumDlg.h"

#include <regex>

namespace opttest {
namespace {

// Gives the tests a way to vary the two About keys and to fetch the dialog's built-in texts for
// comparison.
class AboutTest : public OptionsTest {
protected:
    // The shipped "SysConfig.dat" with its two About keys replaced (an empty text drops the key).
    void ConfigWithAbout(const std::string& welcome, const std::string& link) {
        // The pattern stops at the line's end, so just the two key lines are removed and the rest
        // of the file stays as shipped.
        std::string text = std::regex_replace(s_shippedConfig, std::regex("AboutWin (Welcome Text|Link Site)=[^\n]*\n"), "");
        std::string keys;
        if (!welcome.empty()) keys += "AboutWin Welcome Text=" + welcome + "\n";
        if (!link.empty()) keys += "AboutWin Link Site=" + link + "\n";
        const auto at = text.find("[UI Customization]\n");
        // Without this check a missing section would go unnoticed: npos plus the 19 characters of
        // the header wraps around to 18, and the keys would land in the middle of other text.
        ASSERT_NE(at, std::string::npos);
        text.insert(at + std::string("[UI Customization]\n").size(), keys);
        WriteFile("SysConfig.dat", text);
    }
    // Reads the text that the resources hold for a control, which is what it should show when the
    // configuration does not replace it.
    static CString DlgText(UINT control) {
        CString s;
        CResMgr::Instance()->GetString(s, CResMgr::DialogItemKey(CAboutDlg::IDD, control));
        return s;
    }
    static void ClickLink(HWND dlg) {
        ui::testing::Click(::GetDlgItem(dlg, CAboutDlg::IDC_LINK));
        // Lets the click be handled before the caller asks which address was opened.
        ui::testing::Pump(10);
    }
};

TEST_F(AboutTest, TheSampleConfigurationGivesTheWelcomeLineAndTheLink) {
    ConfigWithAbout("Hello from the sample operator.", "www.sample.example/help");
    CAboutDlg dlg;
    // The function runs while the dialog is open and gets its window handle. Its last step clicks
    // OK, which closes the dialog and gives RunModal its IDOK.
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_PRODUCT), Utf8(Res(QVIDS_PRODUCT_NAME)));
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_WELCOME), "Hello from the sample operator.");
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_LINK), "www.sample.example/help");
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_VERSION), Utf8(DlgText(CAboutDlg::IDC_VERSION)));
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, PicturePath("about-sample.png").c_str()));
        // The link is blue.
        CRect link;
        ::GetWindowRect(::GetDlgItem(h, CAboutDlg::IDC_LINK), &link);
        ::ScreenToClient(h, reinterpret_cast<POINT*>(&link.left));
        ::ScreenToClient(h, reinterpret_cast<POINT*>(&link.right));
        // The link's rectangle was converted from screen to client coordinates, one corner at a
        // time, to fit the picture of the window.
        const auto shot = ui::testing::Snapshot(h);
        // Counts pixels with much blue and little red instead of one exact colour, because
        // smoothed text edges blend with the background. More than 20 such pixels are required.
        EXPECT_GT(shot.Count(link, [](COLORREF c) { return GetBValue(c) > 150 && GetRValue(c) < 100; }), 20);
        // Without a scheme the address opens as http.
        ClickLink(h);
        EXPECT_EQ(Utf8(ui::testing::LastShellOpen()), "http://www.sample.example/help");
        ui::testing::Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(r, IDOK);
}

TEST_F(AboutTest, WithoutTheKeysTheResourceTextsStay) {
    // Two empty texts remove both keys, so each control has to keep its resource text.
    ConfigWithAbout("", "");
    CAboutDlg dlg;
    RunModal(dlg, [&](HWND h) {
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_PRODUCT), Utf8(Res(QVIDS_PRODUCT_NAME)));
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_WELCOME), Utf8(DlgText(CAboutDlg::IDC_WELCOME)));
        EXPECT_EQ(ItemText(h, CAboutDlg::IDC_LINK), Utf8(DlgText(CAboutDlg::IDC_LINK)));
        TCHAR caption[256] = {};
        ::GetWindowText(h, caption, 255);
        // The caption is put together from a fixed word and the product name, so it follows the
        // name in the resources.
        EXPECT_EQ(Utf8(CString(caption)), "About " + Utf8(Res(QVIDS_PRODUCT_NAME)));
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, PicturePath("about-default.png").c_str()));
        ui::testing::Click(::GetDlgItem(h, IDOK));
    });
}

TEST_F(AboutTest, OnlyWebAddressesAreOpened) {
    // A configured address of another kind is not offered at all.
    for (const char* link : {"file:///etc/passwd", "ftp://files.example/x", "/usr/bin/xterm"}) {
        SCOPED_TRACE(link);
        ConfigWithAbout("", link);
        CAboutDlg dlg;
        RunModal(dlg, [&](HWND h) {
            // The refused address must not even appear; the label falls back to the resource text
            // as if the key were absent.
            EXPECT_EQ(ItemText(h, CAboutDlg::IDC_LINK), Utf8(DlgText(CAboutDlg::IDC_LINK)));
            ui::testing::Click(::GetDlgItem(h, IDOK));
        });
    }
    // And a link label that holds something else does not open it.
    ConfigWithAbout("", "https://www.sample.example/");
    CAboutDlg dlg;
    RunModal(dlg, [&](HWND h) {
        ClickLink(h);
        // The accepted address is opened first, so that LastShellOpen holds a known value for the
        // next step.
        EXPECT_EQ(Utf8(ui::testing::LastShellOpen()), "https://www.sample.example/");
        ::SendMessage(::GetDlgItem(h, CAboutDlg::IDC_LINK), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(_T("ftp://files.example/x")));
        ClickLink(h);
        // After the label was changed to an ftp address, the second click must leave the earlier
        // value in place. This shows that the address is checked again at the click and not only
        // when the dialog is filled.
        EXPECT_EQ(Utf8(ui::testing::LastShellOpen()), "https://www.sample.example/");
        ui::testing::Click(::GetDlgItem(h, IDOK));
    });
}

class MissingPictureDlg : public CKVUsefulNumDlg {
public:
    // Replaces the picture's name before DoModal runs, so loading fails while everything else is
    // the ordinary dialog.
    MissingPictureDlg() { m_pictureId = _T("QVIDB_NOT_SHIPPED"); }
};

TEST_F(AboutTest, TheUsefulNumbersPictureOnItsBackground) {
    CKVUsefulNumDlg dlg;
    const INT_PTR r = RunModal(dlg, [&](HWND h) {
        // With a width of zero the comparisons below would say nothing about the picture.
        ASSERT_GT(dlg.GetPictureWidth(), 0);
        CRect client;
        ::GetClientRect(h, &client);
        // The window is exactly as wide as the picture but higher, which leaves a strip below it
        // for the button.
        EXPECT_EQ(client.Width(), dlg.GetPictureWidth());
        EXPECT_GT(client.Height(), dlg.GetPictureHeight());
        // Below the picture the plain background; the OK button sits there.
        EXPECT_EQ(ui::testing::WindowPixel(h, 4, dlg.GetPictureHeight() + 4), CKVUsefulNumDlg::kBackColor);
        CRect ok;
        ::GetWindowRect(::GetDlgItem(h, IDOK), &ok);
        ::ScreenToClient(h, reinterpret_cast<POINT*>(&ok.left));
        // The button's top edge must not overlap the picture.
        EXPECT_GE(ok.top, dlg.GetPictureHeight());
        EXPECT_TRUE(ui::testing::SaveWindowPng(h, PicturePath("useful-numbers.png").c_str()));
        ui::testing::Click(::GetDlgItem(h, IDOK));
    });
    EXPECT_EQ(r, IDOK);
}

TEST_F(AboutTest, AMissingPictureMeansNoDialog) {
    MissingPictureDlg dlg;
    // DoModal gives -1 when the dialog cannot be created; the null handle confirms that no window
    // is left behind.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

}  // namespace
}  // namespace opttest
