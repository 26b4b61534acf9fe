// Checks the data files of the program folder as the build laid them out.

#include "Assets.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using gendata::Asset;
using gendata::Kind;

namespace {

// Image plug-ins (ICO) need an application object.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QGuiApplication keeps references to these arguments for its whole life, so they are
        // static and not locals of SetUp.
        static int argc = 1;
        static char name[] = "data_files_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    // Ends the application while the test run is still in order, not during the destruction of
    // static objects.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
// The initialiser registers the environment before main starts the tests. Google Test takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kQtEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// The program folder: from the environment, else the one this build lays out.
fs::path binDir() {
    // A variable that is set but empty counts as not set, so the folder of the build is used then
    // too.
    const char* d = std::getenv("NKDM_BIN_DIR");
    return d && *d ? fs::path(d) : fs::path(NKDM_DEFAULT_BIN_DIR);
}

// A file that can't be opened gives an empty vector and no error, so callers have to check
// existence, size or content themselves. Binary mode keeps the bytes from being changed by newline
// translation, which sizes and checksums depend on.
std::vector<unsigned char> readBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// An INI file read the way the private-profile routines read it: blanks around names and
// values are cut, a value in matching quotes loses them, lines without "=" are ignored.
struct Ini {
    // Section names in file order, each once. The map below sorts its keys and would lose that
    // order.
    std::vector<std::string> order;
    // The pairs of a section stay in a list, so a key that occurs twice is kept twice and get
    // finds the first.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;

    // Names are compared exactly, including upper and lower case. Null means that the section or
    // the key isn't there, while a key with an empty value gives a pointer to an empty string. The
    // pointer leads into this object and is valid only as long as it lives unchanged.
    const std::string* get(const std::string& s, const std::string& k) const {
        auto it = sections.find(s);
        if (it == sections.end()) return nullptr;
        for (const auto& kv : it->second)
            if (kv.first == k) return &kv.second;
        return nullptr;
    }
};

// Carriage returns are cut as well, which readIni needs because it reads in binary mode and CRLF
// lines keep theirs. For "  a b " the first and last kept positions are 2 and 4, so three
// characters from 2 are returned. Text of blanks only gives "".
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads line by line and remembers the section it is in. A file that can't be opened gives an Ini
// without sections, so tests that loop over the order check first that it isn't empty or look up a
// required entry.
Ini readIni(const fs::path& p) {
    Ini ini;
    std::ifstream f(p, std::ios::binary);
    std::string line, current;
    while (std::getline(f, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';') continue;
        if (t[0] == '[') {
            // Without a closing bracket the rest of the line becomes the name: find gives npos,
            // and substr cuts the too large count at the end of the text.
            const auto close = t.find(']');
            current = t.substr(1, close - 1);
            // A heading that appears again adds no second entry to the order, and its keys join
            // those read earlier.
            if (!ini.sections.count(current)) ini.order.push_back(current);
            // Creates the section even when no key follows, so that count sees it when the heading
            // is repeated.
            ini.sections[current];
            continue;
        }
        const auto eq = t.find('=');
        // Keys ahead of the first heading belong to no section and are dropped.
        if (eq == std::string::npos || current.empty()) continue;
        std::string v = trim(t.substr(eq + 1));
        // The length check keeps a value that is a lone quote mark from being taken for a pair.
        // One pair is removed and blanks inside it stay, since trimming came before: "a b" in
        // quotes has five characters, and the three from position 1 are kept.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        ini.sections[current].emplace_back(trim(t.substr(0, eq)), v);
    }
    return ini;
}

// Returns the table row itself or null for an unknown id. Some rows may have an empty id, and
// those are reached through their file name with assetByFile.
const Asset* assetById(const std::string& id) {
    for (const Asset& a : gendata::kAssets)
        if (id == a.id) return &a;
    return nullptr;
}

// Used where a settings file holds a file name and no id. The comparison is exact, including upper
// and lower case.
const Asset* assetByFile(const std::string& file) {
    for (const Asset& a : gendata::kAssets)
        if (file == a.file) return &a;
    return nullptr;
}

// Reads four bytes, lowest first, without a bounds check, so callers must know that at + 3 lies
// inside. Each byte is widened before it is shifted, because a high byte moved up by 24 would not
// fit a signed int. The bytes 36 00 00 00 in hex give 54.
uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<unsigned char>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Size of an uncompressed 24-bit BMP, from its headers; {-1, -1} when it is not one.
std::pair<int, int> bmpSize(const std::vector<unsigned char>& b) {
    // 54 bytes are the 14-byte file header and the 40-byte info header together. After this test
    // the reads below can't run past the end, the furthest being the four bytes at 30.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return {-1, -1};
    // In turn: the stored file size, the length of the info header, the bits per pixel and the
    // compression, where 0 means none.
    if (le32(b, 2) != b.size() || le32(b, 14) != 40 || le16(b, 28) != 24 || le32(b, 30) != 0) return {-1, -1};
    const int w = int(le32(b, 18)), h = int(le32(b, 22));
    // BMP rows are padded to a multiple of four bytes. A width of 43 needs 129 bytes and is stored
    // in 132.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    // The pixel data must end exactly where the file does. With pixels starting at 54, a 43 by 14
    // picture has 54 + 132 * 14 = 1902 bytes. A negative height, which marks rows stored from the
    // top, fails here too.
    if (le32(b, 10) + stride * size_t(h) != b.size()) return {-1, -1};
    return {w, h};
}

// The defaults are what a file with an unusable header gives, so such a file fails the checks on
// format, rate and length.
struct Wave {
    bool pcm16mono = false;
    uint32_t rate = 0;
    uint32_t samples = 0;
};

// Accepts only the plain 44-byte header with the data chunk at 36. A file with another chunk in
// front of the samples is valid WAVE but doesn't count as pcm16mono here.
Wave parseWave(const std::vector<unsigned char>& b) {
    Wave w;
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " || le32(b, 4) + 8 != b.size())
        return w;
    // Format 1 is PCM, followed by one channel and 16 bits a sample. The data length must also
    // account for the whole rest of the file.
    w.pcm16mono = le16(b, 20) == 1 && le16(b, 22) == 1 && le16(b, 34) == 16 &&
                  std::string(b.begin() + 36, b.begin() + 40) == "data" && le32(b, 40) + 44 == b.size();
    w.rate = le32(b, 24);
    // Two bytes make one mono sample. Rate and samples are filled in even when the format test
    // above has failed, so pcm16mono has to be checked as well.
    w.samples = le32(b, 40) / 2;
    return w;
}

// A file that can't be decoded gives a null image and no exception, hence the isNull checks after
// loading.
QImage loadImage(const fs::path& p) { return QImage(QString::fromStdString(p.string())); }

// Checks one picture or sound file against its row of the asset table.
void expectFileMatches(const Asset& a) {
    const fs::path p = binDir() / a.file;
    // An ASSERT ends only this helper. A loop that calls it goes on to its next file, so one run
    // can report several bad ones.
    ASSERT_TRUE(fs::exists(p)) << p;
    const auto bytes = readBytes(p);
    switch (a.kind) {
    case Kind::Bitmap: {
        // The size is checked twice on purpose of strictness: bmpSize insists on the uncompressed
        // 24-bit layout, while Qt would also load other kinds of BMP.
        EXPECT_EQ(bmpSize(bytes), std::make_pair(a.width, a.height)) << a.file;
        const QImage img = loadImage(p);
        ASSERT_FALSE(img.isNull()) << a.file;
        EXPECT_EQ(img.width(), a.width) << a.file;
        EXPECT_EQ(img.height(), a.height) << a.file;
        break;
    }
    case Kind::Icon: {
        ASSERT_GE(bytes.size(), 6u);
        // The directory at the start of an icon file takes six bytes, and its second field is 1
        // for icons and 2 for cursors.
        EXPECT_EQ(le16(bytes, 2), 1) << a.file << ": not an icon file";
        // Naming the format keeps the reader from choosing another one. One read gives one image
        // of the file, and that is the one measured.
        QImageReader reader(QString::fromStdString(p.string()), "ico");
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull()) << a.file << ": " << reader.errorString().toStdString();
        EXPECT_EQ(img.width(), a.width) << a.file;
        EXPECT_EQ(img.height(), a.height) << a.file;
        break;
    }
    case Kind::Wave: {
        const Wave w = parseWave(bytes);
        EXPECT_TRUE(w.pcm16mono) << a.file;
        EXPECT_EQ(w.rate, uint32_t(gendata::kSampleRate)) << a.file;
        // In sound rows the width holds the length in milliseconds. At a rate of 8000 a width of
        // 200 would mean 8000 * 200 / 1000 = 1600 samples. The product is formed in 32 bits before
        // the division.
        EXPECT_EQ(w.samples, uint32_t(gendata::kSampleRate) * uint32_t(a.width) / 1000) << a.file;
        break;
    }
    }
}

// Size of one frame in a strip whose frames lie side by side: 310 pixels in five frames give 62.
// Strips with frames one above another must not be measured this way, see stacked. An unknown id
// gives {0, 0}.
std::pair<int, int> frameSize(const char* id) {
    const Asset* a = assetById(id);
    if (!a) return {0, 0};
    return {a->width / a->frames, a->height};
}

// The usual CRC-32 with reflected bits: it starts with all bits set, takes one table step per byte
// and inverts the result. The table is rebuilt on each call.
uint32_t crc32(const std::vector<unsigned char>& bytes) {
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight steps work out what one byte value contributes. A bit that drops out at the low
        // end brings in the polynomial.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    // The same result as the loop would give, since the inverted start value is 0. A file that
    // can't be read therefore also yields 0, which the guard file test makes use of.
    if (bytes.empty()) return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) crc = (crc >> 8) ^ table[(crc ^ b) & 0xFF];
    return ~crc;
}

// A failed ASSERT in SetUp keeps the test body from running, so a wrong folder is reported by its
// path and not by a string of follow-up failures. The AssetTable tests don't use this fixture
// because they need only the compiled table.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(binDir())) << binDir();
    }
};

// ---------------------------------------------------------------- resource files

TEST_F(ProgramFolder, EveryFileOfSysresdLoadsWithTheSizeOfItsRow) {
    const Ini res = readIni(binDir() / "sysresd.dat");
    // A file that is absent or holds no sections would leave the loop with nothing to do, and the
    // test would pass unnoticed.
    ASSERT_FALSE(res.order.empty());
    for (const std::string& id : res.order) {
        SCOPED_TRACE(id);
        const std::string* file = res.get(id, "VALUE");
        ASSERT_NE(file, nullptr);
        const Asset* a = assetById(id);
        ASSERT_NE(a, nullptr) << "no picture or sound is made for " << id;
        // The name in the resource file and the name in the table have to agree before the file's
        // content says anything about the row.
        EXPECT_EQ(*file, a->file);
        expectFileMatches(*a);
    }
}

TEST_F(ProgramFolder, SysresdNamesEveryFileIdThatIsMade) {
    const Ini res = readIni(binDir() / "sysresd.dat");
    // The opposite direction of the test above: from the table to the file. Rows without an id are
    // skipped, since no section could name them.
    for (const Asset& a : gendata::kAssets)
        if (*a.id) {
            EXPECT_NE(res.get(a.id, "VALUE"), nullptr) << a.id;
        }
}

TEST_F(ProgramFolder, SysresdSectionNamesFitTheNameBufferAndPicturesAreLoadable) {
    // The resource manager reads the section names into 4096 UTF-16 units and loads only
    // what it finds there; file kinds are told by the last three letters.
    const Ini res = readIni(binDir() / "sysresd.dat");
    // Counts the list as Windows returns it: each name with its terminator and one more terminator
    // at the end. Names of 5 and 7 letters take 1 + 6 + 8 = 15 units.
    size_t units = 1;
    for (const std::string& id : res.order) {
        units += id.size() + 1;
        const std::string v = *res.get(id, "VALUE");
        // Takes the dot as well as the three letters, so a value must have at least four
        // characters. The comparison is case-sensitive.
        const std::string ext = v.substr(v.size() - 4);
        // A search backwards from position 0 can match only at the start, so this asks whether the
        // id begins with the prefix.
        if (id.rfind("QVIDB_", 0) == 0) {
            EXPECT_EQ(ext, ".bmp") << id;
        }
        if (id.rfind("QVIDI_", 0) == 0) {
            EXPECT_EQ(ext, ".ico") << id;
        }
        if (id.rfind("QVIDR_", 0) == 0) {
            EXPECT_EQ(ext, ".wav") << id;
        }
        EXPECT_EQ(v.find_first_of("/\\"), std::string::npos) << id << ": files lie in the program folder itself";
    }
    EXPECT_LE(units, 4096u);
}

TEST_F(ProgramFolder, FilesNamedByTheSettingsExist) {
    // defaults of [UISet] FlashBmpPath and [MainSet] CallVoicePath / SMSVoicePath
    for (const char* f : {"SplashWnd.bmp", "callvoice.wav", "SMSvoice.wav", "nKDM.ico"}) {
        SCOPED_TRACE(f);
        const Asset* a = assetByFile(f);
        ASSERT_NE(a, nullptr);
        expectFileMatches(*a);
    }
    // pictures placed by "SysConfig.dat"
    const Ini cfg = readIni(binDir() / "SysConfig.dat");
    int pictures = 0;
    for (const char* family : {"Toolbar Bmp Configuration ", "Calldlg Bmp Configuration "}) {
        // Sections are numbered from 0 without gaps. The first number without a "File Name" ends
        // the family, so pictures behind a gap would not be looked at.
        for (int n = 0;; ++n) {
            const std::string* file = cfg.get(family + std::to_string(n), "File Name");
            if (!file) break;
            SCOPED_TRACE(*file);
            const Asset* a = assetByFile(*file);
            ASSERT_NE(a, nullptr);
            expectFileMatches(*a);
            ++pictures;
        }
    }
    // The minimum counts both families together. It catches a renamed section or key, with which
    // the loops would end at once without an error.
    EXPECT_GE(pictures, 2);
    // The entry may be absent or empty. Only a name that is given must belong to a row and a file.
    const std::string* browser = cfg.get("UI Customization", "Browser Logo");
    if (browser && !browser->empty()) {
        const Asset* a = assetByFile(*browser);
        ASSERT_NE(a, nullptr) << *browser;
        EXPECT_EQ(a->frames, 4) << "the browser button takes a four-frame strip";
        expectFileMatches(*a);
    }
}

// ---------------------------------------------------------------- fitting the windows

struct ExactSize {
    const char* id;
    // Width and height are those of one frame, and the width of the whole picture is frameW *
    // frames.
    int frameW, frameH, frames;
};

class ExactPictureSize : public ::testing::TestWithParam<ExactSize> {};

// Looks only at the table row. That the file really has this size is checked by expectFileMatches
// in the folder tests.
TEST_P(ExactPictureSize, MatchesTheRectangleThatShowsIt) {
    const ExactSize& e = GetParam();
    const Asset* a = assetById(e.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frames, e.frames);
    // For the signal strip this is 62 * 5 = 310 pixels.
    EXPECT_EQ(a->width, e.frameW * e.frames);
    EXPECT_EQ(a->height, e.frameH);
}

// The last argument names each case after its id, so a failure shows the picture. Test names must
// be unique and may hold only letters, digits and underscores, which new ids have to respect.
INSTANTIATE_TEST_SUITE_P(
    Windows, ExactPictureSize,
    ::testing::Values(ExactSize{"QVIDB_TOOLBAR_BACK", 782, 80, 1},     // toolbar (0, 0) 782 x 80
                      ExactSize{"QVIDB_MAIN_SPLIT", 782, 22, 1},       // splitter (0, 80) 782 x 22
                      ExactSize{"QVIDB_STATES_BAR_BACK", 782, 86, 1},  // status strip 782 x 86
                      ExactSize{"QVIDB_PROMPTSIGNAL", 62, 19, 5},      // signal rectangle 62 x 19, five pictures
                      ExactSize{"QVIDB_STATES_BKG", 218, 411, 1},      // status panel 218 x 411
                      ExactSize{"QVIDB_STATUS_SIGNAL1", 43, 14, 1},    // bars 43 by 14
                      ExactSize{"QVIDB_STATUS_SIGNAL3", 43, 14, 1},
                      ExactSize{"QVIDB_STATUS_SIGNAL5", 43, 14, 1},
                      ExactSize{"QVIDB_LISTBMP_SORT", 11, 11, 2},      // 11 x 11 header images 0 and 1
                      ExactSize{"QVIDB_TOOLBAR_CONN", gendata::kTbW, 72, 5},
                      ExactSize{"QVIDB_TOOLBAR_DISCONN", gendata::kTbW, 72, 4}),
    [](const ::testing::TestParamInfo<ExactSize>& info) { return std::string(info.param.id); });

// True for the strips whose frames lie one above another. Their height is divided by the frame
// count, not their width.
bool stacked(const Asset& a) {
    return a.style == gendata::Style::SmsTitle || a.style == gendata::Style::CallLogHead ||
           a.style == gendata::Style::DetailHead;
}

// With a remainder, the integer division that gives the frame size would cut each later frame a
// little further off its true start.
TEST(AssetTable, FramesDivideTheirPicturesEvenly) {
    for (const Asset& a : gendata::kAssets) {
        if (a.kind != Kind::Bitmap || a.frames == 1) continue;
        if (stacked(a)) {
            EXPECT_EQ(a.height % a.frames, 0) << a.file;
        }
        else EXPECT_EQ(a.width % a.frames, 0) << a.file;
    }
}

TEST(AssetTable, ToolbarButtonsFitBetweenTheirNeighbours) {
    // connect at x 23, browser at 118, pages from 209 in steps of 95, all at y 4 in an 80-high bar
    for (const char* id : {"QVIDB_TOOLBAR_CONN", "QVIDB_TOOLBAR_DISCONN", "QVIDB_TOOLBAR_BROW", "QVIDB_TOOLBAR_CALL",
                           "QVIDB_TOOLBAR_SMS", "QVIDB_TOOLBAR_ADDR", "QVIDB_TOOLBAR_CALLRECORD"}) {
        // The width must stay within the step of 95 to the next button, and the height is measured
        // from y 4 to the bottom of the bar.
        const auto [w, h] = frameSize(id);
        EXPECT_LE(w, 95) << id;
        EXPECT_LE(4 + h, 80) << id;
    }
    // the last page button ends before the default logo, centred at x 782 - 109
    const Asset* logo = assetByFile("logo.bmp");
    ASSERT_NE(logo, nullptr);
    // The last button starts three steps after the first, at 209 + 285 = 494. The logo's centre is
    // at 782 - 109 = 673, so its left edge is half its width before that.
    EXPECT_LE(209 + 3 * 95 + frameSize("QVIDB_TOOLBAR_CALL").first, 673 - logo->width / 2);
    EXPECT_LE(logo->height, 80);
}

TEST(AssetTable, SmsPanesHoldTheirButtons) {
    const Asset* left = assetById("QVIDB_SMS_LEFT_BKG");
    const Asset* title = assetById("QVIDB_SMS_BOX_TITLE");
    ASSERT_TRUE(left && title);
    EXPECT_EQ(left->height, 411);
    // The 2 is the gap between the left pane and the title strip. Widening one of the pictures
    // means narrowing the other by as much.
    EXPECT_EQ(left->width + 2 + title->width, 564);  // the title strip spans the rest of the page
    // The title picture holds seven stripes one above another and only one shows at a time, so a
    // seventh of its height is taken from the pane.
    const int paneW = title->width, paneH = 409 - title->height / 7;
    EXPECT_GE(paneW, 459);  // composer text frame (0, 30)-(459, 350)
    for (const char* id : {"QVIDB_BTN_SEND", "QVIDB_BTN_SAVE", "QVIDB_BTN_CANCEL", "QVIDB_BTN_SEND_BACK",
                           "QVIDB_BTN_SEND_SMS", "QVIDB_BTN_SEND_OTHER", "QVIDB_BTN_CALL", "QVIDB_BTN_DEL",
                           "QVIDB_BTN_NUMBER", "QVIDB_BTN_EDIT", "QVIDB_BTN_REBACK"}) {
        const auto [w, h] = frameSize(id);
        // With a wider button the next one in the row would lie on top of it.
        EXPECT_LE(w, 96) << id;             // rows step 96 pixels
        EXPECT_LE(386 + w, paneW) << id;    // the first button of a row at x 386
        EXPECT_LE(362 + h, paneH) << id;
    }
    EXPECT_LE(1 + frameSize("QVIDB_BTN_ADDRESS").first, 76);  // Contacts button left of the number list
    // folder buttons at x 25, y 8, 67, 125, 185, 244, 305
    for (const char* id : {"QVIDB_EDIT_BOX", "QVIDB_INBOX_BOX", "QVIDB_OUTBOX_BOX", "QVIDB_DRAFT_BOX",
                           "QVIDB_TRASH_BOX", "QVIDB_NOTE_BOX"}) {
        const auto [w, h] = frameSize(id);
        EXPECT_EQ(assetById(id)->frames, 4) << id;
        EXPECT_LE(25 + w, left->width) << id;
        // The starting points are 59, 58, 60, 59 and 61 pixels apart, so 58 is the smallest step
        // and bounds all the folder buttons.
        EXPECT_LE(h, 58) << id;
    }
}

TEST(AssetTable, ContactsAndCallLogHoldTheirButtons) {
    const Asset* head = assetById("QVIDB_ADDRBOOK_HEAD");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(2 + head->width, 564);
    // Only the height left under the header is available, so a taller header picture can push the
    // buttons out of the pane.
    const int listH = 411 - head->height;  // the list pane sits below the header, 562 wide
    for (const char* id : {"QVIDB_ADDR_LIST_SEND", "QVIDB_ADDR_LIST_NEW", "QVIDB_ADDR_LIST_MODIFY",
                           "QVIDB_ADDR_LIST_DIAL", "QVIDB_ADDR_LIST_DEL", "QVIDB_ADDR_LIST_FIND",
                           "QVIDB_ADDR_LIST_BACK"}) {
        const auto [w, h] = frameSize(id);
        // 487 is the rightmost column, which leaves 562 - 487 = 75 pixels. A button that fits
        // there fits the wider columns too.
        EXPECT_LE(487 + w, 562) << id;
        EXPECT_LE(362 + h, listH) << id;
    }
    // detail form: fields from x = left width + 2 to + 458; Save at 390, Cancel at 487, at y h + 362
    const Asset* left = assetById("QVIDB_ADDRBOOK_LEFT_BK");
    const Asset* dhead = assetById("QVIDB_ADDRBOOK_DETAIL_HEAD");
    ASSERT_TRUE(left && dhead);
    EXPECT_LE(left->width + 2 + 458, 564);
    EXPECT_EQ(left->width + 2 + dhead->width, 564);
    // The header picture holds two states one above the other, and half of it is the height on
    // screen.
    const int half = dhead->height / 2;
    for (const char* id : {"QVIDB_ADDR_DETAIL_SAVE", "QVIDB_ADDR_DETAIL_CANCEL"}) {
        const auto [w, h] = frameSize(id);
        EXPECT_LE(487 + w, 564) << id;
        // Both buttons are tried in both places. The place of Save is 487 - 390 = 97 pixels wide,
        // that of Cancel 564 - 487 = 77, so the second is the tighter one.
        EXPECT_LE(390 + w, 487) << id;
        EXPECT_LE(half + 362 + h, 411) << id;
    }
    // call log: list from x = left width + 2, 459 wide; buttons from x list left + 386, y stripe + 362
    const Asset* cleft = assetById("QVIDB_CALLRECORD_LEFT_BK");
    const Asset* chead = assetById("QVIDB_CALLRECORD_HEAD");
    ASSERT_TRUE(cleft && chead);
    // The header strip has three stacked stripes, one shown at a time. The list starts after the
    // left picture and a gap of 2 pixels.
    const int listLeft = cleft->width + 2, stripe = chead->height / 3;
    EXPECT_LE(listLeft + 459, 564);
    for (const char* id : {"QVIDB_CALLRECORD_BITMAP_CALL", "QVIDB_CALLRECORD_BITMAP_SMS",
                           "QVIDB_CALLRECORD_BITMAP_NUMBER", "QVIDB_CALLRECORD_BITMAP_DEL"}) {
        const auto [w, h] = frameSize(id);
        // Checked for each button at the first column of a row, while the limit of 96 two lines
        // below keeps neighbours apart.
        EXPECT_LE(listLeft + 386 + w, 564) << id;
        EXPECT_LE(stripe + 362 + h, 411) << id;
        EXPECT_LE(w, 96) << id;
    }
    // switches at (24, 7), (24, 79), (24, 151)
    for (const char* id : {"QVIDB_CALLRECORD_BITMAP_UNRECEIVE", "QVIDB_CALLRECORD_BITMAP_RECEIVE",
                           "QVIDB_CALLRECORD_BITMAP_SEND"}) {
        const auto [w, h] = frameSize(id);
        EXPECT_LE(24 + w, cleft->width) << id;
        // The switches are 72 pixels apart, 79 - 7 and 151 - 79, so a taller one would cover the
        // next.
        EXPECT_LE(h, 72) << id;
    }
}

TEST(AssetTable, PopUpsHoldTheirButtons) {
    // pickers: client 206 x 288 (buttons at y 255) and 206 x 180 (y 148), at x 2 and 131
    for (const char* id : {"QVIDB_ADDR_POP_OK", "QVIDB_ADDR_POP_CALL", "QVIDB_ADDR_POP_CANCEL"}) {
        const auto [w, h] = frameSize(id);
        // Each button is tested at both x positions. The left one leaves 129 pixels and the right
        // one only 206 - 131 = 75, which is the limit that counts.
        EXPECT_LE(2 + w, 131) << id;
        EXPECT_LE(131 + w, 206) << id;
        EXPECT_LE(255 + h, 288) << id;
    }
    // The second picker is the lower one, with its button row at 148, so 32 pixels of height
    // remain for this button.
    const auto [sw, sh] = frameSize("QVIDB_ADDR_SEL_CANCEL");
    EXPECT_LE(131 + sw, 206);
    EXPECT_LE(148 + sh, 180);
    // notifier: buttons at (12, 105) and (116, 105) inside the skin; text up to (188, 106)
    for (const char* skin : {"QVIDB_NOTIFY_BG", "QVIDB_CALL_BITMAP_NOTIFY_SKIN"}) {
        const Asset* s = assetById(skin);
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->width, 188) << skin;
        for (const char* id : {"QVIDB_BTN_NOTIFY_VIEW", "QVIDB_BTN_NOTIFY_CLOSE", "QVIDB_CALL_BITMAP_ANSWER",
                               "QVIDB_CALL_BITMAP_REFUSE", "QVIDB_CALL_IGNORE"}) {
            const auto [w, h] = frameSize(id);
            // The left place ends where the right one begins, which leaves 116 - 12 = 104 pixels.
            // Every button is tried in both places and on both skins.
            EXPECT_LE(12 + w, 116) << id;
            EXPECT_LE(116 + w, s->width) << id;
            EXPECT_LE(105 + h, s->height) << id;
        }
    }
    // start-up dialog: Hide at (231, 79), text at (120, 30) with size (w - 125) x (h - 45)
    const Asset* st = assetById("QVIDB_MAIN_STARTUP_BKG");
    const auto [hw, hh] = frameSize("QVIDB_STRARTUP_HIDE");
    EXPECT_LE(231 + hw, st->width);
    EXPECT_LE(79 + hh, st->height);
    // The text's width is the dialog's width less 125, and more than 100 pixels of it must remain.
    EXPECT_GT(st->width - 125, 100);
    // connect dialog: Connect at (25, 81), Cancel at (231, 81), text (110, 25) 210 x 40
    const Asset* cn = assetById("QVIDB_CONN_BKG");
    const auto [cw, ch] = frameSize("QVIDB_CONN_CANCEL");
    EXPECT_LE(231 + cw, cn->width);
    EXPECT_LE(81 + ch, cn->height);
    // Connect may use the 206 pixels up to the left edge of Cancel.
    EXPECT_LE(25 + frameSize("QVIDB_CONN_CONN").first, 231);
    EXPECT_GE(cn->width, 110 + 210);
}

TEST(AssetTable, CallPageKeysDoNotOverlap) {
    const Asset* lcd = assetById("QVIDB_CALL_BITMAP_LCD");
    const Asset* kb = assetById("QVIDB_CALL_BITMAP_NUM_KB");
    ASSERT_TRUE(lcd && kb);
    // The screen picture starts at (41, 47) and the keypad at x 352, so at most 311 pixels of
    // width are free. The next check sets the lower bound of 285.
    EXPECT_LE(41 + lcd->width, 352);            // screen left of the keypad
    EXPECT_GE(41 + lcd->width, 41 + 285);       // time and logo labels are 285 wide
    EXPECT_LE(47 + lcd->height, 306);           // above the volume row
    // The size of this one key is used for the whole grid of keys below.
    const auto [kw, kh] = frameSize("QVIDB_CALL_BITMAP_NUM_ONE");
    EXPECT_LE(kw, 56);                          // columns 368, 424, 480
    // The rows are 32, 33 and 34 pixels apart, and the smallest step sets the limit.
    EXPECT_LE(kh, 32);                          // rows 134, 166, 199, 233
    const auto [dw, dh] = frameSize("QVIDB_CALL_BITMAP_DIAL");
    EXPECT_LE(368 + dw, 459);                   // Dial left of Cut
    EXPECT_LE(62 + dh, 101);                    // above Clr, Mute and Book
    // The last column and the last row decide whether the grid stays inside the picture, whose
    // corner is at (352, 47).
    EXPECT_LE(480 + kw, 352 + kb->width);       // keys inside the keypad picture
    EXPECT_LE(233 + kh, 47 + kb->height);
    const Asset* vol = assetById("QVIDB_CALL_BITMAP_VOLUME");
    const Asset* act = assetById("QVIDB_CALL_BITMAP_VOLUME_ACTIVE");
    ASSERT_TRUE(vol && act);
    // The plain and the active picture stand for the same slider, so they must agree in size to
    // cover each other exactly.
    EXPECT_EQ(vol->width, act->width);
    EXPECT_EQ(vol->height, act->height);
    EXPECT_LE(89 + vol->width, 314);            // slider between the volume buttons
    EXPECT_LE(63 + frameSize("QVIDB_CALL_BITMAP_VOLUME_DOWN").first, 89);
    EXPECT_LE(26 + assetById("QVIDB_CALL_BITMAP_SPEAKER")->width, 63);
}

// ---------------------------------------------------------------- colour keys

uint32_t rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

TEST_F(ProgramFolder, KeyedPicturesUseTheirKeyColour) {
    struct Case {
        const char* file;
        uint32_t key;
    };
    for (const Case& c : {Case{"strip_signal.bmp", 0xFF00FF}, Case{"status_signal1.bmp", 0xFF00FF},
                          Case{"status_signal5.bmp", 0xFF00FF}, Case{"list_sort.bmp", 0x000000},
                          Case{"logo.bmp", 0xFFFFFF}}) {
        SCOPED_TRACE(c.file);
        const QImage img = loadImage(binDir() / c.file);
        ASSERT_FALSE(img.isNull());
        // The top-left corner must show the key colour, and the counts below then make sure that
        // the picture holds other colours too.
        EXPECT_EQ(rgbAt(img, 0, 0), c.key);
        int keyed = 0, drawn = 0;
        // Sorts each pixel into one of the two counters by an exact match. A key off by one step
        // counts as drawn, and would stay visible when the picture is shown.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) (rgbAt(img, x, y) == c.key ? keyed : drawn)++;
        EXPECT_GT(keyed, 0);
        EXPECT_GT(drawn, 0);
    }
    // every level shows one more lit bar than the one below it
    int lit[6] = {};
    // The entry for level 0 stays 0, so level 1 must show at least one white pixel.
    for (int level = 1; level <= 5; ++level) {
        const QImage img = loadImage(binDir() / ("status_signal" + std::to_string(level) + ".bmp"));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) lit[level] += rgbAt(img, x, y) == 0xFFFFFF;
        EXPECT_GT(lit[level], lit[level - 1]) << level;
    }
}

// ---------------------------------------------------------------- surfaces and sounds

TEST_F(ProgramFolder, ButtonsSitOnTheColourTheyWereDrawnFor) {
    // A button is copied over its parent's picture, so its corners must match the colour there.
    struct Spot {
        const char* background;
        int x, y;         // where the button's top-left corner lands on that picture
        const char* button;
    };
    // Places on the keypad are written as window position minus the keypad's corner at (352, 47).
    // Dial at (368, 62) thus lands on (16, 15) of that picture.
    const Spot spots[] = {
        {"QVIDB_MAIN_STARTUP_BKG", 231, 79, "QVIDB_STRARTUP_HIDE"},
        {"QVIDB_CONN_BKG", 25, 81, "QVIDB_CONN_CONN"},
        {"QVIDB_CONN_BKG", 231, 81, "QVIDB_CONN_CANCEL"},
        {"QVIDB_NOTIFY_BG", 12, 105, "QVIDB_BTN_NOTIFY_VIEW"},
        {"QVIDB_NOTIFY_BG", 116, 105, "QVIDB_BTN_NOTIFY_CLOSE"},
        {"QVIDB_CALL_BITMAP_NOTIFY_SKIN", 12, 105, "QVIDB_CALL_BITMAP_ANSWER"},
        {"QVIDB_CALL_BITMAP_NOTIFY_SKIN", 116, 105, "QVIDB_CALL_BITMAP_REFUSE"},
        {"QVIDB_CALL_BITMAP_NOTIFY_SKIN", 116, 105, "QVIDB_CALL_IGNORE"},
        {"QVIDB_CALL_BITMAP_NUM_KB", 368 - 352, 62 - 47, "QVIDB_CALL_BITMAP_DIAL"},
        {"QVIDB_CALL_BITMAP_NUM_KB", 480 - 352, 233 - 47, "QVIDB_CALL_BITMAP_NUM_CROSS"},
    };
    for (const Spot& s : spots) {
        SCOPED_TRACE(std::string(s.background) + " / " + s.button);
        const Asset* bg = assetById(s.background);
        const Asset* btn = assetById(s.button);
        ASSERT_TRUE(bg && btn);
        const QImage picture = loadImage(binDir() / bg->file);
        ASSERT_FALSE(picture.isNull());
        // Compares the picture's real pixel with the back colour in the button's row. Changing the
        // colour or gradient of a background therefore calls for a change in the rows of its
        // buttons.
        EXPECT_EQ(rgbAt(picture, s.x, s.y), btn->back);
    }
    // toolbar buttons carry the toolbar's gradient in their margins, at y 4
    const QImage bar = loadImage(binDir() / "tb_back.bmp");
    for (const char* id : {"QVIDB_TOOLBAR_CONN", "QVIDB_TOOLBAR_BROW", "QVIDB_TOOLBAR_SMS"}) {
        const QImage b = loadImage(binDir() / assetById(id)->file);
        ASSERT_FALSE(b.isNull());
        // Row y of a button lies on row y + 4 of the bar. Column 23 serves all three buttons,
        // which holds as long as the gradient changes only from top to bottom. Every seventh row
        // is sampled.
        for (int y = 0; y < b.height(); y += 7) EXPECT_EQ(rgbAt(b, 0, y), rgbAt(bar, 23, y + 4)) << id << " row " << y;
    }
}

// Power of one frequency in the samples (Goertzel).
double tonePower(const std::vector<double>& x, double f, double rate) {
    const double w = 2 * 3.14159265358979323846 * f / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST_F(ProgramFolder, KeyTonesAreTheirDualTones) {
    const double rows[4] = {697, 770, 852, 941}, cols[3] = {1209, 1336, 1477};
    // The order follows the keypad row by row, so k / 3 gives the row and k % 3 the column. Key 6
    // has k = 5, hence row 1 with 770 Hz and column 2 with 1477 Hz.
    const char* keys = "123456789*0#";
    const char* names[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "star", "0", "hash"};
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(keys[k]);
        const auto bytes = readBytes(binDir() / ("dtmf_" + std::string(names[k]) + ".wav"));
        ASSERT_TRUE(parseWave(bytes).pcm16mono);
        std::vector<double> x;
        // The samples start behind the 44-byte header, whose layout parseWave has just confirmed.
        // The cast to int16_t restores the sign, and the division brings the values into the range
        // from -1 to below 1.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) x.push_back(int16_t(le16(bytes, i)) / 32768.0);
        const double rate = gendata::kSampleRate;
        const double low = tonePower(x, rows[k / 3], rate), high = tonePower(x, cols[k % 3], rate);
        for (int r = 0; r < 4; ++r) {
            if (r != k / 3) {
                // Each tone is compared only within its own group, low with low and high with
                // high. A power ratio of 20 is about 13 dB.
                EXPECT_GT(low, 20 * tonePower(x, rows[r], rate)) << rows[r];
            }
        }
        for (int c = 0; c < 3; ++c) {
            if (c != k % 3) {
                EXPECT_GT(high, 20 * tonePower(x, cols[c], rate)) << cols[c];
            }
        }
    }
}

TEST_F(ProgramFolder, AlertSoundsAreAudibleAndDoNotClip) {
    for (const char* f : {"callvoice.wav", "SMSvoice.wav"}) {
        SCOPED_TRACE(f);
        const auto bytes = readBytes(binDir() / f);
        ASSERT_TRUE(parseWave(bytes).pcm16mono);
        int peak = 0;
        // The value is widened to int before abs, so the lowest sample, -32768, gives 32768 and
        // fails the upper limit as it should.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(le16(bytes, i)))));
        EXPECT_GT(peak, 8000);
        // A peak at full scale in either direction is taken as a sign of clipping, so 32767 itself
        // is already too much.
        EXPECT_LT(peak, 32767);
    }
}

// ---------------------------------------------------------------- guard file

TEST(Crc32, MatchesTheStandardCheckValue) {
    const std::string check = "123456789";
    // Tests the helper on its own, so that a mismatch in the guard file test below points to the
    // files and not to the arithmetic.
    EXPECT_EQ(crc32(std::vector<unsigned char>(check.begin(), check.end())), 0xCBF43926u);
    EXPECT_EQ(crc32({}), 0u);
}

TEST_F(ProgramFolder, SysmagicHoldsTheCrcOfEveryGuardedFile) {
    const Ini magic = readIni(binDir() / "sysmagic.dat");
    for (const char* f : {"sysrest.dat", "sysresd.dat", "DataCardInfo.ini", "SysConfig.dat"}) {
        SCOPED_TRACE(f);
        const std::string* v = magic.get("Magic", f);
        ASSERT_NE(v, nullptr);
        // The guard file stores the checksum as a signed decimal number, so values from 0x80000000
        // up appear negative. 0xCBF43926, for example, would be written as -873187034.
        const int32_t expected = static_cast<int32_t>(crc32(readBytes(binDir() / f)));
        // An absent or empty file gives 0, and this check keeps a stored 0 from matching it.
        EXPECT_NE(expected, 0);
        EXPECT_EQ(std::stol(*v), long(expected));
    }
}

// ---------------------------------------------------------------- texts

TEST_F(ProgramFolder, TextsAreEnglishAndTheirFormatItemsResolve) {
    const Ini txt = readIni(binDir() / "sysrest.dat");
    const std::string* lang = txt.get("QVIDS_LANGUAGE", "VALUE");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(*lang, "English");
    ASSERT_NE(txt.get("QVIDS_PRODUCT_NAME", "VALUE"), nullptr);

    // a "FORMAT" is a run of "%s:" items, each naming a text
    auto items = [&](const std::string& id) {
        std::vector<std::string> out;
        const std::string* f = txt.get(id, "FORMAT");
        if (!f) return out;
        std::string rest = trim(*f);
        while (!rest.empty()) {
            EXPECT_EQ(rest.rfind("%s:", 0), 0u) << id << ": " << *f;
            // The EXPECT above only records the failure. Leaving the loop here keeps the code from
            // cutting three characters off something that isn't a marker.
            if (rest.rfind("%s:", 0) != 0) break;
            rest = rest.substr(3);
            const auto next = rest.find("%s:");
            out.push_back(rest.substr(0, next));
            // The rest starts with the next marker again, or is empty after the last item, which
            // ends the loop.
            rest = next == std::string::npos ? "" : rest.substr(next);
        }
        return out;
    };
    // Matches flags, width, precision, a length prefix and the conversion letter, which is group
    // 3. "%%" matches with "%" as its letter. A blank counts as a flag, so a bare percent sign in
    // "5% of" is read as the conversion "o" and fails.
    const std::regex conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?(l|ll|h)?([a-zA-Z%])");
    for (const std::string& id : txt.order) {
        SCOPED_TRACE(id);
        const std::string* v = txt.get(id, "VALUE");
        ASSERT_NE(v, nullptr);
        EXPECT_FALSE(v->empty());
        EXPECT_LE(v->size(), 1023u);
        int strings = 0;
        for (auto it = std::sregex_iterator(v->begin(), v->end(), conversion); it != std::sregex_iterator(); ++it) {
            const std::string c = (*it)[3];
            EXPECT_TRUE(c == "d" || c == "s" || c == "%") << "conversion " << it->str();
            // Only %s can take a text from the FORMAT list, so %d and %% don't count.
            strings += c == "s";
        }
        const auto list = items(id);
        // Fewer items than %s are accepted, so a text may have places that its FORMAT doesn't
        // fill.
        EXPECT_LE(int(list.size()), strings) << "more FORMAT items than %s";
        for (const std::string& ref : list) EXPECT_NE(txt.get(ref, "VALUE"), nullptr) << "FORMAT names " << ref;
    }
    // no text reaches itself through its FORMAT items
    std::map<std::string, int> state;  // 1 on the path, 2 done
    // Walks depth first along the FORMAT items. It is a std::function because the lambda has to
    // call itself by name.
    std::function<bool(const std::string&)> cyclic = [&](const std::string& id) {
        // Reaching an id that is still on the current path means the path has closed into a loop.
        // An id seen for the first time has state 0, which the map supplies on access.
        if (state[id] == 1) return true;
        if (state[id] == 2) return false;
        state[id] = 1;
        for (const std::string& ref : items(id))
            if (cyclic(ref)) return true;
        // Set only after all items came back without a loop, so later walks can stop here. When a
        // loop is found the path keeps state 1, and other texts that lead into it are reported as
        // well.
        state[id] = 2;
        return false;
    };
    for (const std::string& id : txt.order) EXPECT_FALSE(cyclic(id)) << id;
}

// ---------------------------------------------------------------- configuration

TEST_F(ProgramFolder, ConfigurationEnablesAllModulesAndPresetsAProfile) {
    const Ini cfg = readIni(binDir() / "SysConfig.dat");
    ASSERT_NE(cfg.get("ModuleCtrl", "LoadedModule"), nullptr);
    EXPECT_EQ(*cfg.get("ModuleCtrl", "LoadedModule"), "15");
    ASSERT_NE(cfg.get("QVIDS_PRODUCT_VERSION", "VALUE"), nullptr);
    const std::string* def = cfg.get("Profiles", "Default");
    ASSERT_NE(def, nullptr);
    // The value of "Default" is itself the name of a section, so the lookup goes from the one to
    // the other.
    const std::string* dynamic = cfg.get(*def, "IP Dynamic");
    ASSERT_NE(dynamic, nullptr) << "the default profile is no profile section";
    EXPECT_FALSE(dynamic->empty());
    EXPECT_NE(cfg.get("ModemName", "ModemName_1"), nullptr);

    const Ini user = readIni(binDir() / "DataCardInfo.ini");
    for (const char* key : {"AutoRun", "StartRunMin", "AutoChkSMS", "CallHaveWnd", "CallVoicePath", "SMSHaveWnd",
                            "SMSHaveVoice", "SMSVoicePath"})
        EXPECT_NE(user.get("MainSet", key), nullptr) << key;
    ASSERT_NE(user.get("PowerManage", "Allow"), nullptr);
    EXPECT_EQ(*user.get("PowerManage", "Allow"), "1");
    // The key must be there and be empty. An absent key is turned into the word "missing", which
    // fails the comparison with a readable message in place of a null pointer.
    EXPECT_EQ(user.get("Profiles", "Default") ? *user.get("Profiles", "Default") : "missing", "");
    // no secrets ship in the clear
    for (const auto& [name, keys] : user.sections)
        for (const auto& [k, v] : keys)
            if (k == "Password") {
                // A section may leave the key out. Where it is present, in whichever section, its
                // value must be empty.
                EXPECT_TRUE(v.empty()) << name;
            }
}

}  // namespace
