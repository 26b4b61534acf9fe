// The shipped pictures and sounds: one row per file of the program folder.
//
// The generator draws or synthesises every row; the data test checks that each
// file named in "sysresd.dat" has a row here and that the file on disk has the
// size of its row. Sizes follow the windows that show the pictures:
//
//   toolbar 782 x 80, page buttons 95 px apart from x 209 at y 4   -> 90 x 72 frames
//   module page 564 x 411, splitter 782 x 22, status strip 782 x 86
//   status panel 218 x 411, its bars 43 x 14 at (97, 44)
//   strip signal rectangle (59, 37)-(121, 56)                       -> 5 x 62 x 19
//   SMS composer buttons at x 193 / 289 / 386, y 362 of a pane 478 wide
//   contacts buttons from x 487 of a 562-wide pane, detail form 564 wide
//   pickers: client 206 x 288 / 206 x 180, buttons at x 2 and 131
//   call page: screen at (41, 47), keypad at (352, 47), keys 56 px apart
//   notifier buttons at (12, 105) and (116, 105), text up to x 188
#pragma once

#include <cstdint>

namespace gendata {

// Decides how the size members of a row are read: pixels for Bitmap and Icon, but for Wave the
// width is a duration and the height stays 0.
enum class Kind { Bitmap, Icon, Wave };

// Names the look or sound of a row, not its size: PushButton frames alone range from 72 x 20 to 92
// x 22 pixels. In the table the sound styles go with Kind::Wave and the picture styles with the
// other two kinds.
enum class Style {
    // pictures
    ToolbarBack, ToolbarButton, MainSplit, PromptBar, PromptSignal, StatusBack, StatusSignal,
    // The button styles differ in what their rows supply: PushButton has neither glyph nor label,
    // GlyphButton only a glyph, DialKey only a label, and FolderButton both.
    StartupBack, ConnectBack, PushButton, GlyphButton, DialKey, FolderButton,
    // SmsTitle, DetailHead and CallLogHead stack their images from top to bottom. Left backgrounds
    // and heads share the page width: 84 + 478 for SMS and 96 + 466 for contacts and call log both
    // make 562.
    SmsLeft, SmsTitle, ContactsHead, DetailHead, LeftPanel, CallLogHead,
    // VolumeChannel and VolumeActive must keep the same size, 220 x 18, because the active picture
    // shows part of the same slider up to the level. NotifierBack serves two skins that differ
    // only in their glyph.
    CallScreen, Keypad, Speaker, VolumeChannel, VolumeActive, NotifierBack,
    // SortArrows holds two 11 x 11 arrows side by side, and black in it is the mask, so black
    // cannot be used as a visible colour there.
    UsefulNumbers, SortArrows, Splash, Logo, CallLogo, RowIcon, AppIcon,
    // sounds
    Dtmf, Ring, MessageTone
};

// A glyph is independent of the style, so one symbol can serve several pictures: Phone appears on
// the toolbar, the Dial button, the call notifier and the useful-numbers picture. Pairs such as
// Mic and MicOff or Lock and Unlock show two states of one thing.
enum class Glyph {
    None, Link, Unlink, Globe, Phone, Envelope, Person, CallLog, Pencil, Inbox, Outbox,
    Draft, Trash, Report, Missed, Received, Dialled, HangUp, Book, Mic, MicOff, Backspace,
    Speaker, Minus, Plus, EnvelopeOpen, Lock, Unlock, MissedNew, Modem
};

// Colours as 0xRRGGBB.
inline constexpr uint32_t kAccent      = 0x1F63AA;  // the one accent colour
// Red is in the high byte here, while a Windows COLORREF has it in the low one: this colour would
// be 0x824A15 there. Code that hands these values to GDI has to swap red and blue.
inline constexpr uint32_t kAccentDark  = 0x154A82;
// FOLDER passes this as the surface colour of its buttons, so the rows themselves do not name it.
inline constexpr uint32_t kAccentLight = 0xE6EEF8;
// Surface of the buttons on the SMS, contacts and call-log pages. In the toolbar logo white is
// also the transparent colour, so white parts of that picture let the toolbar show through.
inline constexpr uint32_t kWhite       = 0xFFFFFF;
// The keypad panel itself is drawn on this grey, but the keys on the panel use kKeypadPanel.
inline constexpr uint32_t kPageGrey    = 0xDADADA;  // call page and pickers
// Transparency works by an exact match, so a pixel blended with this colour, such as a smoothed
// edge, would stay visible as a pink fringe.
inline constexpr uint32_t kKeyMagenta  = 0xFF00FF;  // transparent colour of the signal bars
// The button rows of the start-up and connect dialogs write the same value 0xF7F9FC as a literal,
// so a change here reaches only the notifier rows.
inline constexpr uint32_t kNotifierBody = 0xF7F9FC;
// KEY fills this in by itself, while the GLYPHBTN rows name it. The two volume buttons lie outside
// the panel and use kPageGrey instead.
inline constexpr uint32_t kKeypadPanel = 0xF2F5F9; // call keypad panel behind the keys
// Must equal the brush of the dialog, or the edge of the picture becomes visible against it.
inline constexpr uint32_t kUsefulBack  = 0xECE9D8;  // background brush of the useful-numbers dialog

// The rows and the macros below fill the members by position, so a member added or moved here has
// to be added or moved in every one of them. The text members point at string literals, so a row
// owns nothing and can be constexpr.
struct Asset {
    // Six rows at the end of the table have an empty id, so a lookup by id must not treat it as
    // unique.
    const char* id;       // resource id in "sysresd.dat"; "" for files named elsewhere
    // A bare name without a folder. The extension goes with the kind: .bmp, .ico or .wav.
    const char* file;     // file name in the program folder
    // Set by the macros for their rows; only the rows written out in full choose it themselves.
    Kind kind;
    // For frames side by side, one frame is width / frames: the connect button has 450 / 5 = 90
    // pixels. For stacked images the width is already that of one image.
    int width;            // whole picture (all frames); for sounds the duration in ms
    // For stacked images, one image is height / frames: the SMS title strip has 168 / 7 = 24
    // pixels. For frames side by side it is the height of each frame.
    int height;
    // No member tells the direction; the style does. The total size must divide evenly by this
    // count, or the last frame is cut short.
    int frames;           // frames side by side (buttons), images stacked (title strips), or 1
    // Chooses the drawing or the sound, and with it how glyph, label and back are used.
    Style style;
    // Glyph::None for pictures that need no symbol and for all sounds.
    Glyph glyph;
    // A bar separates parts. In title strips there is one part per image, so "New contact|Edit
    // contact" goes with 2 frames. On dial keys the second part is the small text, as in "2|ABC",
    // and has nothing to do with the 3 frames. The status bars carry their level here as a digit.
    const char* label;    // text drawn into the picture, or the key of a tone
    // For pictures with a transparent colour this holds that colour instead. Rows that name no
    // surface have 0, which is also black, so the value alone does not show whether a surface was
    // meant.
    uint32_t back;        // colour of the surface the picture is drawn on
    // Descriptive text. Positions such as "(368, 62)" appear only here and in the comment at the
    // top, since no member holds them; they have to be kept in step with the windows by hand.
    const char* purpose;
};

// Frame sizes shared by several rows.
inline constexpr int kTbW = 90, kTbH = 72;        // toolbar buttons
// A button at x 193 ends at 285, which leaves 4 pixels before the next one at 289. The third one,
// at 386, ends exactly at the pane width of 478, so a wider button would be cut off.
inline constexpr int kBtnW = 92, kBtnH = 22;      // SMS pane buttons (96 px apart)
// From x 487 a button reaches 561 in a pane 562 wide, so there is one pixel to spare.
inline constexpr int kSmallW = 74, kSmallH = 22;  // contacts and call-log buttons
// The right button starts at 131 and ends at 203 inside the 206-pixel client area; the left one
// ends at 74.
inline constexpr int kPopW = 72, kPopH = 24;      // picker buttons
// The right button runs from 116 to 192 and both end at y 129, inside the 200 x 136 skin.
inline constexpr int kNoteW = 76, kNoteH = 24;    // notifier buttons
// With 56 pixels from key to key the gap is 4. Three columns take 2 x 56 + 52 = 164 of the
// 196-pixel panel, which leaves 16 on each side: the first column starts at 352 + 16 = 368.
inline constexpr int kKeyW = 52, kKeyH = 30;      // dial-pad keys
// Dial at x 368 ends at 452, before Cut at 459, and both end at y 96, above the Clr row at 101.
inline constexpr int kBigKeyW = 84, kBigKeyH = 34;// Dial and Cut

// Takes the number of frames, not the width: 5 gives a strip 450 pixels wide, 4 gives 360. The
// frames stand for states in a fixed order, and only the connect button has the fifth, disabled.
// The surface colour is left at 0.
#define TB(id, file, n, glyph, label, purpose) \
    {id, file, Kind::Bitmap, kTbW * (n), kTbH, n, Style::ToolbarButton, glyph, label, 0, purpose}
// Takes the size of one frame and makes a strip of three, so 92 x 22 becomes 276 x 22. The row has
// no label, so any caption is not part of the picture's data.
#define PUSH(id, file, w, h, back, purpose) \
    {id, file, Kind::Bitmap, (w) * 3, h, 3, Style::PushButton, Glyph::None, "", back, purpose}
// Like PUSH with three frames, but with a symbol and a label to draw. The 84-pixel Dial button
// becomes a strip of 252 pixels.
#define GLYPHBTN(id, file, w, h, glyph, label, back, purpose) \
    {id, file, Kind::Bitmap, (w) * 3, h, 3, Style::GlyphButton, glyph, label, back, purpose}
// Size, frame count and surface are the same for all twelve keys, so a strip is 156 x 30. A change
// of kKeyW or kKeyH reaches every key at once, and the Clr, Mute and Book buttons too.
#define KEY(id, file, label, purpose) \
    {id, file, Kind::Bitmap, kKeyW * 3, kKeyH, 3, Style::DialKey, Glyph::None, label, kKeypadPanel, purpose}
// Four frames instead of the three of ordinary buttons: 56 x 56 becomes 224 x 56, and the 64 x 64
// call-log switches become 256 x 64.
#define FOLDER(id, file, w, h, glyph, label, purpose) \
    {id, file, Kind::Bitmap, (w) * 4, h, 4, Style::FolderButton, glyph, label, kAccentLight, purpose}
// List row icons have one fixed size. The program icon is larger and is therefore written out in
// full.
#define ICON(id, file, glyph, purpose) \
    {id, file, Kind::Icon, 16, 16, 1, Style::RowIcon, glyph, "", 0, purpose}
// The 180 stands in the width member and is the duration in milliseconds, which makes 2880 samples
// at kSampleRate. key must be a string literal, because the purpose is formed by joining it to the
// literal before it: "5" gives "dial-pad key tone 5".
#define TONE(id, file, key) \
    {id, file, Kind::Wave, 180, 0, 1, Style::Dtmf, Glyph::None, key, 0, "dial-pad key tone " key}

// Each file has exactly one row, whether written out or made by a macro. The macros give strip
// sizes from frame sizes, so a row written out in full has to state the whole picture, as in 62 *
// 5 for the strip signal. Being inline, the table is one object shared by all sources that include
// it.
inline constexpr Asset kAssets[] = {
    // ---- main window: toolbar, splitter, status strip ----
    {"QVIDB_TOOLBAR_BACK", "tb_back.bmp", Kind::Bitmap, 782, 80, 1, Style::ToolbarBack, Glyph::None, "", 0,
     "toolbar background; the toolbar takes its size"},
    TB("QVIDB_TOOLBAR_CONN", "tb_connect.bmp", 5, Glyph::Link, "Connect",
       "connect button: normal, hover, pressed, checked, disabled"),
    TB("QVIDB_TOOLBAR_DISCONN", "tb_disconnect.bmp", 4, Glyph::Unlink, "Disconnect",
       "connect button while on line: normal, hover, pressed, checked"),
    TB("QVIDB_TOOLBAR_BROW", "tb_browser.bmp", 4, Glyph::Globe, "Browser", "browser button"),
    TB("QVIDB_TOOLBAR_CALL", "tb_call.bmp", 4, Glyph::Phone, "Call", "call page button"),
    TB("QVIDB_TOOLBAR_SMS", "tb_sms.bmp", 4, Glyph::Envelope, "SMS", "SMS page button"),
    TB("QVIDB_TOOLBAR_ADDR", "tb_contacts.bmp", 4, Glyph::Person, "Contacts", "contacts page button"),
    TB("QVIDB_TOOLBAR_CALLRECORD", "tb_calllog.bmp", 4, Glyph::CallLog, "Call log", "call-log page button"),
    {"QVIDB_MAIN_SPLIT", "main_split.bmp", Kind::Bitmap, 782, 22, 1, Style::MainSplit, Glyph::None, "", 0,
     "band between toolbar and pages"},
    {"QVIDB_STATES_BAR_BACK", "strip_back.bmp", Kind::Bitmap, 782, 86, 1, Style::PromptBar, Glyph::None, "", 0,
     "compact status strip background (white labels on it)"},
    {"QVIDB_PROMPTSIGNAL", "strip_signal.bmp", Kind::Bitmap, 62 * 5, 19, 5, Style::PromptSignal, Glyph::None, "",
     kKeyMagenta, "strip signal bars, 1 to 5 bars, magenta transparent"},

    // ---- status panel ----
    {"QVIDB_STATES_BKG", "status_back.bmp", Kind::Bitmap, 218, 411, 1, Style::StatusBack, Glyph::None, "", 0,
     "status panel background (white texts on it)"},
    {"QVIDB_STATUS_SIGNAL1", "status_signal1.bmp", Kind::Bitmap, 43, 14, 1, Style::StatusSignal, Glyph::None, "1",
     kKeyMagenta, "status panel bars, level 1, magenta transparent"},
    {"QVIDB_STATUS_SIGNAL2", "status_signal2.bmp", Kind::Bitmap, 43, 14, 1, Style::StatusSignal, Glyph::None, "2",
     kKeyMagenta, "status panel bars, level 2"},
    {"QVIDB_STATUS_SIGNAL3", "status_signal3.bmp", Kind::Bitmap, 43, 14, 1, Style::StatusSignal, Glyph::None, "3",
     kKeyMagenta, "status panel bars, level 3"},
    {"QVIDB_STATUS_SIGNAL4", "status_signal4.bmp", Kind::Bitmap, 43, 14, 1, Style::StatusSignal, Glyph::None, "4",
     kKeyMagenta, "status panel bars, level 4"},
    {"QVIDB_STATUS_SIGNAL5", "status_signal5.bmp", Kind::Bitmap, 43, 14, 1, Style::StatusSignal, Glyph::None, "5",
     kKeyMagenta, "status panel bars, level 5"},

    // ---- start-up and connect dialogs ----
    {"QVIDB_MAIN_STARTUP_BKG", "startup_back.bmp", Kind::Bitmap, 340, 120, 1, Style::StartupBack, Glyph::Modem, "",
     0, "start-up dialog background; status text at (120, 30)"},
    PUSH("QVIDB_STRARTUP_HIDE", "startup_hide.bmp", 84, 26, 0xF7F9FC, "start-up dialog Hide button at (231, 79)"),
    {"QVIDB_CONN_BKG", "connect_back.bmp", Kind::Bitmap, 340, 120, 1, Style::ConnectBack, Glyph::Globe, "", 0,
     "connect dialog background; status text at (110, 25)"},
    PUSH("QVIDB_CONN_CONN", "connect_connect.bmp", 84, 26, 0xF7F9FC, "connect dialog Connect button at (25, 81)"),
    PUSH("QVIDB_CONN_CANCEL", "connect_cancel.bmp", 84, 26, 0xF7F9FC, "connect dialog Cancel button at (231, 81)"),
    {"QVIDB_KV_USEFULNUMBER", "useful_numbers.bmp", Kind::Bitmap, 320, 200, 1, Style::UsefulNumbers, Glyph::Phone,
     "", kUsefulBack, "useful-numbers dialog picture"},

    // ---- shared list pictures ----
    {"QVIDB_LISTBMP_SORT", "list_sort.bmp", Kind::Bitmap, 22, 11, 2, Style::SortArrows, Glyph::None, "", 0,
     "list header sort arrows 11 x 11: ascending, descending; black is the mask"},

    // ---- SMS page ----
    {"QVIDB_SMS_LEFT_BKG", "sms_left.bmp", Kind::Bitmap, 84, 411, 1, Style::SmsLeft, Glyph::None, "", 0,
     "SMS page left background behind the folder buttons"},
    {"QVIDB_SMS_BOX_TITLE", "sms_title.bmp", Kind::Bitmap, 478, 24 * 7, 7, Style::SmsTitle, Glyph::None,
     "Write message|Inbox|Outbox|Drafts|Trash|Status reports|Messages", 0,
     "SMS title strip, 7 images stacked: composer, 5 folders, none"},
    FOLDER("QVIDB_EDIT_BOX", "sms_write.bmp", 56, 56, Glyph::Pencil, "Write", "SMS composer button"),
    FOLDER("QVIDB_INBOX_BOX", "sms_inbox.bmp", 56, 56, Glyph::Inbox, "Inbox", "SMS inbox button"),
    FOLDER("QVIDB_OUTBOX_BOX", "sms_outbox.bmp", 56, 56, Glyph::Outbox, "Outbox", "SMS outbox button"),
    FOLDER("QVIDB_DRAFT_BOX", "sms_drafts.bmp", 56, 56, Glyph::Draft, "Drafts", "SMS drafts button"),
    FOLDER("QVIDB_TRASH_BOX", "sms_trash.bmp", 56, 56, Glyph::Trash, "Trash", "SMS trash button"),
    FOLDER("QVIDB_NOTE_BOX", "sms_reports.bmp", 56, 56, Glyph::Report, "Reports", "SMS status-report button"),
    PUSH("QVIDB_BTN_ADDRESS", "sms_btn_contacts.bmp", 72, 20, kWhite, "composer Contacts button at (1, 6)"),
    PUSH("QVIDB_BTN_SEND", "sms_btn_send.bmp", kBtnW, kBtnH, kWhite, "composer Send button"),
    PUSH("QVIDB_BTN_SAVE", "sms_btn_save.bmp", kBtnW, kBtnH, kWhite, "composer Save button"),
    PUSH("QVIDB_BTN_CANCEL", "sms_btn_clear.bmp", kBtnW, kBtnH, kWhite, "composer Clear button"),
    PUSH("QVIDB_BTN_SEND_BACK", "sms_btn_reply.bmp", kBtnW, kBtnH, kWhite, "message Reply button"),
    PUSH("QVIDB_BTN_SEND_SMS", "sms_btn_sendsms.bmp", kBtnW, kBtnH, kWhite, "message Send button"),
    PUSH("QVIDB_BTN_SEND_OTHER", "sms_btn_forward.bmp", kBtnW, kBtnH, kWhite, "message Forward button"),
    PUSH("QVIDB_BTN_CALL", "sms_btn_call.bmp", kBtnW, kBtnH, kWhite, "message Call button"),
    PUSH("QVIDB_BTN_DEL", "sms_btn_delete.bmp", kBtnW, kBtnH, kWhite, "message Delete button"),
    PUSH("QVIDB_BTN_NUMBER", "sms_btn_number.bmp", kBtnW, kBtnH, kWhite, "message Get number button"),
    PUSH("QVIDB_BTN_EDIT", "sms_btn_edit.bmp", kBtnW, kBtnH, kWhite, "message Edit button"),
    PUSH("QVIDB_BTN_REBACK", "sms_btn_restore.bmp", kBtnW, kBtnH, kWhite, "trash Restore button"),

    // ---- contacts page ----
    {"QVIDB_ADDRBOOK_HEAD", "contacts_head.bmp", Kind::Bitmap, 562, 24, 1, Style::ContactsHead, Glyph::Person,
     "Contacts", 0, "contacts page header strip (counter drawn on the right)"},
    {"QVIDB_ADDRBOOK_DETAIL_HEAD", "contacts_detail_head.bmp", Kind::Bitmap, 466, 48, 2, Style::DetailHead,
     Glyph::Person, "New contact|Edit contact", 0, "contact form header: add half over edit half"},
    {"QVIDB_ADDRBOOK_LEFT_BK", "contacts_left.bmp", Kind::Bitmap, 96, 411, 1, Style::LeftPanel, Glyph::None, "",
     0, "contact form left background (field labels on it)"},
    PUSH("QVIDB_ADDR_LIST_SEND", "contacts_btn_sms.bmp", kSmallW, kSmallH, kWhite, "contact list Send SMS button"),
    PUSH("QVIDB_ADDR_LIST_NEW", "contacts_btn_new.bmp", kSmallW, kSmallH, kWhite, "contact list New button"),
    PUSH("QVIDB_ADDR_LIST_MODIFY", "contacts_btn_edit.bmp", kSmallW, kSmallH, kWhite, "contact list Edit button"),
    PUSH("QVIDB_ADDR_LIST_DIAL", "contacts_btn_call.bmp", kSmallW, kSmallH, kWhite, "contact list Call button"),
    PUSH("QVIDB_ADDR_LIST_DEL", "contacts_btn_delete.bmp", kSmallW, kSmallH, kWhite, "contact list Delete button"),
    PUSH("QVIDB_ADDR_LIST_FIND", "contacts_btn_search.bmp", kSmallW, kSmallH, kWhite,
         "contact list Search button"),
    PUSH("QVIDB_ADDR_LIST_BACK", "contacts_btn_back.bmp", kSmallW, kSmallH, kWhite,
         "contact list Back button (search mode)"),
    PUSH("QVIDB_ADDR_DETAIL_SAVE", "contacts_btn_save.bmp", kSmallW, kSmallH, kWhite, "contact form Save button"),
    PUSH("QVIDB_ADDR_DETAIL_CANCEL", "contacts_btn_cancel.bmp", kSmallW, kSmallH, kWhite,
         "contact form Cancel button"),
    PUSH("QVIDB_ADDR_POP_OK", "picker_ok.bmp", kPopW, kPopH, kPageGrey, "contact picker OK button"),
    PUSH("QVIDB_ADDR_POP_CALL", "picker_call.bmp", kPopW, kPopH, kPageGrey, "contact picker Call button"),
    PUSH("QVIDB_ADDR_POP_CANCEL", "picker_cancel.bmp", kPopW, kPopH, kPageGrey, "contact picker Cancel button"),
    PUSH("QVIDB_ADDR_SEL_CANCEL", "picker_number_cancel.bmp", kPopW, kPopH, kPageGrey,
         "number chooser Cancel button"),

    // ---- call log page ----
    {"QVIDB_CALLRECORD_LEFT_BK", "calllog_left.bmp", Kind::Bitmap, 96, 411, 1, Style::LeftPanel, Glyph::None, "",
     0, "call-log left background behind the switches"},
    {"QVIDB_CALLRECORD_HEAD", "calllog_head.bmp", Kind::Bitmap, 466, 72, 3, Style::CallLogHead, Glyph::None,
     "Missed calls|Received calls|Dialled calls", 0, "call-log header, 3 stripes: missed, received, dialled"},
    FOLDER("QVIDB_CALLRECORD_BITMAP_UNRECEIVE", "calllog_missed.bmp", 64, 64, Glyph::Missed, "Missed",
           "missed-calls switch"),
    FOLDER("QVIDB_CALLRECORD_BITMAP_RECEIVE", "calllog_received.bmp", 64, 64, Glyph::Received, "Received",
           "received-calls switch"),
    FOLDER("QVIDB_CALLRECORD_BITMAP_SEND", "calllog_dialled.bmp", 64, 64, Glyph::Dialled, "Dialled",
           "dialled-calls switch"),
    PUSH("QVIDB_CALLRECORD_BITMAP_CALL", "calllog_btn_call.bmp", kSmallW, kSmallH, kWhite, "call-log Call button"),
    PUSH("QVIDB_CALLRECORD_BITMAP_SMS", "calllog_btn_sms.bmp", kSmallW, kSmallH, kWhite,
         "call-log Send SMS button"),
    PUSH("QVIDB_CALLRECORD_BITMAP_NUMBER", "calllog_btn_number.bmp", kSmallW, kSmallH, kWhite,
         "call-log Get number button"),
    PUSH("QVIDB_CALLRECORD_BITMAP_DEL", "calllog_btn_delete.bmp", kSmallW, kSmallH, kWhite,
         "call-log Delete button"),

    // ---- call page ----
    {"QVIDB_CALL_BITMAP_LCD", "call_screen.bmp", Kind::Bitmap, 286, 212, 1, Style::CallScreen, Glyph::None, "",
     kPageGrey, "phone screen at (41, 47)"},
    {"QVIDB_CALL_BITMAP_NUM_KB", "call_keypad.bmp", Kind::Bitmap, 196, 232, 1, Style::Keypad, Glyph::None, "",
     kPageGrey, "keypad panel at (352, 47) behind the keys"},
    KEY("QVIDB_CALL_BITMAP_NUM_ONE", "key_1.bmp", "1", "dial-pad key 1"),
    KEY("QVIDB_CALL_BITMAP_NUM_TWO", "key_2.bmp", "2|ABC", "dial-pad key 2"),
    KEY("QVIDB_CALL_BITMAP_NUM_THREE", "key_3.bmp", "3|DEF", "dial-pad key 3"),
    KEY("QVIDB_CALL_BITMAP_NUM_FOUR", "key_4.bmp", "4|GHI", "dial-pad key 4"),
    KEY("QVIDB_CALL_BITMAP_NUM_FIVE", "key_5.bmp", "5|JKL", "dial-pad key 5"),
    KEY("QVIDB_CALL_BITMAP_NUM_SIX", "key_6.bmp", "6|MNO", "dial-pad key 6"),
    KEY("QVIDB_CALL_BITMAP_NUM_SEVEN", "key_7.bmp", "7|PQRS", "dial-pad key 7"),
    KEY("QVIDB_CALL_BITMAP_NUM_EIGHT", "key_8.bmp", "8|TUV", "dial-pad key 8"),
    KEY("QVIDB_CALL_BITMAP_NUM_NINE", "key_9.bmp", "9|WXYZ", "dial-pad key 9"),
    KEY("QVIDB_CALL_BITMAP_NUM_STAR", "key_star.bmp", "*|+", "dial-pad key * (held: +)"),
    KEY("QVIDB_CALL_BITMAP_NUM_ZERO", "key_0.bmp", "0", "dial-pad key 0"),
    KEY("QVIDB_CALL_BITMAP_NUM_CROSS", "key_hash.bmp", "#", "dial-pad key #"),
    GLYPHBTN("QVIDB_CALL_BITMAP_DIAL", "call_dial.bmp", kBigKeyW, kBigKeyH, Glyph::Phone, "", kKeypadPanel,
             "Dial button at (368, 62)"),
    GLYPHBTN("QVIDB_CALL_BITMAP_CUT", "call_hangup.bmp", kBigKeyW, kBigKeyH, Glyph::HangUp, "", kKeypadPanel,
             "Cut (hang up) button at (459, 62)"),
    GLYPHBTN("QVIDB_CALL_BITMAP_CLR", "call_clear.bmp", kKeyW, kKeyH, Glyph::Backspace, "", kKeypadPanel,
             "Clr button at (368, 101)"),
    GLYPHBTN("QVIDB_CALL_BITMAP_MIC_MUTE", "call_mute.bmp", kKeyW, kKeyH, Glyph::Mic, "", kKeypadPanel,
             "Mute button at (424, 101), microphone on"),
    GLYPHBTN("QVIDB_CALL_BITMAP_MIC_MUTE_TRUE", "call_muted.bmp", kKeyW, kKeyH, Glyph::MicOff, "", kKeypadPanel,
             "Mute button while muted"),
    GLYPHBTN("QVIDB_CALL_BITMAP_BOOK", "call_book.bmp", kKeyW, kKeyH, Glyph::Book, "", kKeypadPanel,
             "Book (contacts) button at (480, 101)"),
    {"QVIDB_CALL_BITMAP_SPEAKER", "call_speaker.bmp", Kind::Bitmap, 30, 30, 1, Style::Speaker, Glyph::Speaker, "",
     kPageGrey, "speaker picture at (26, 306)"},
    GLYPHBTN("QVIDB_CALL_BITMAP_VOLUME_DOWN", "call_vol_down.bmp", 22, 22, Glyph::Minus, "", kPageGrey,
             "volume down at (63, 310)"),
    GLYPHBTN("QVIDB_CALL_BITMAP_VOLUME_UP", "call_vol_up.bmp", 22, 22, Glyph::Plus, "", kPageGrey,
             "volume up at (314, 310)"),
    {"QVIDB_CALL_BITMAP_VOLUME", "call_vol_channel.bmp", Kind::Bitmap, 220, 18, 1, Style::VolumeChannel,
     Glyph::None, "", kPageGrey, "volume slider channel at (89, 311)"},
    {"QVIDB_CALL_BITMAP_VOLUME_ACTIVE", "call_vol_active.bmp", Kind::Bitmap, 220, 18, 1, Style::VolumeActive,
     Glyph::None, "", kPageGrey, "volume slider, the part up to the level"},

    // ---- pop-up notifier ----
    {"QVIDB_CALL_BITMAP_NOTIFY_SKIN", "notify_call.bmp", Kind::Bitmap, 200, 136, 1, Style::NotifierBack,
     Glyph::Phone, "", kNotifierBody, "incoming-call notifier skin"},
    {"QVIDB_NOTIFY_BG", "notify_sms.bmp", Kind::Bitmap, 200, 136, 1, Style::NotifierBack, Glyph::Envelope, "",
     kNotifierBody, "new-message notifier skin"},
    PUSH("QVIDB_CALL_BITMAP_ANSWER", "notify_answer.bmp", kNoteW, kNoteH, kNotifierBody, "notifier Answer button"),
    PUSH("QVIDB_CALL_BITMAP_REFUSE", "notify_reject.bmp", kNoteW, kNoteH, kNotifierBody, "notifier Reject button"),
    PUSH("QVIDB_CALL_IGNORE", "notify_ignore.bmp", kNoteW, kNoteH, kNotifierBody,
         "notifier Ignore button (waiting call)"),
    PUSH("QVIDB_BTN_NOTIFY_VIEW", "notify_view.bmp", kNoteW, kNoteH, kNotifierBody, "notifier View button"),
    PUSH("QVIDB_BTN_NOTIFY_CLOSE", "notify_close.bmp", kNoteW, kNoteH, kNotifierBody, "notifier Close button"),

    // ---- list row icons ----
    ICON("QVIDI_READ_SMS", "icon_sms_read.ico", Glyph::EnvelopeOpen, "row icon: message read"),
    ICON("QVIDI_UNREAD_SMS", "icon_sms_unread.ico", Glyph::Envelope, "row icon: message unread"),
    ICON("QVIDI_LOCK_SMS", "icon_sms_locked.ico", Glyph::Lock, "row icon: message locked"),
    ICON("QVIDI_UNLOCK_SMS", "icon_sms_unlocked.ico", Glyph::Unlock, "row icon: message not locked"),
    ICON("QVIDI_CALLRECORD_ICON_VIEW", "icon_call_missed.ico", Glyph::Missed, "row icon: missed call, seen"),
    ICON("QVIDI_CALLRECORD_ICON_UNVIEW", "icon_call_missed_new.ico", Glyph::MissedNew,
         "row icon: missed call, new"),
    ICON("QVIDI_CALLRECORD_ICON_RECEIVED", "icon_call_received.ico", Glyph::Received, "row icon: received call"),
    ICON("QVIDI_CALLRECORD_ICON_DIALED", "icon_call_dialled.ico", Glyph::Dialled, "row icon: dialled call"),

    // ---- key tones ----
    TONE("QVIDR_CALL_WAVE_ONE", "dtmf_1.wav", "1"),
    TONE("QVIDR_CALL_WAVE_TWO", "dtmf_2.wav", "2"),
    TONE("QVIDR_CALL_WAVE_THREE", "dtmf_3.wav", "3"),
    TONE("QVIDR_CALL_WAVE_FOUR", "dtmf_4.wav", "4"),
    TONE("QVIDR_CALL_WAVE_FIVE", "dtmf_5.wav", "5"),
    TONE("QVIDR_CALL_WAVE_SIX", "dtmf_6.wav", "6"),
    TONE("QVIDR_CALL_WAVE_SEVEN", "dtmf_7.wav", "7"),
    TONE("QVIDR_CALL_WAVE_EIGHT", "dtmf_8.wav", "8"),
    TONE("QVIDR_CALL_WAVE_NINE", "dtmf_9.wav", "9"),
    TONE("QVIDR_CALL_WAVE_ZERO", "dtmf_0.wav", "0"),
    TONE("QVIDR_CALL_WAVE_STAR", "dtmf_star.wav", "*"),
    TONE("QVIDR_CALL_WAVE_CROSS", "dtmf_hash.wav", "#"),

    // ---- files named by the configuration files, not by "sysresd.dat" ----
    {"", "SplashWnd.bmp", Kind::Bitmap, 420, 260, 1, Style::Splash, Glyph::Modem, "", 0,
     "splash picture ([UISet] FlashBmpPath default)"},
    {"", "logo.bmp", Kind::Bitmap, 150, 56, 1, Style::Logo, Glyph::None, "KESTRO", kWhite,
     "toolbar logo, white transparent ([Toolbar Bmp Configuration 0])"},
    {"", "call_logo.bmp", Kind::Bitmap, 160, 30, 1, Style::CallLogo, Glyph::None, "KESTRO", kPageGrey,
     "call page picture ([Calldlg Bmp Configuration 0])"},
    {"", "nKDM.ico", Kind::Icon, 32, 32, 1, Style::AppIcon, Glyph::Modem, "", 0,
     "program icon, 32 x 32 and 16 x 16"},
    {"", "callvoice.wav", Kind::Wave, 3000, 0, 1, Style::Ring, Glyph::None, "", 0,
     "ring tone ([MainSet] CallVoicePath default), loops"},
    {"", "SMSvoice.wav", Kind::Wave, 600, 0, 1, Style::MessageTone, Glyph::None, "", 0,
     "message tone ([MainSet] SMSVoicePath default)"},
};

#undef TB
#undef PUSH
#undef GLYPHBTN
#undef KEY
#undef FOLDER
#undef ICON
#undef TONE

// Counted from the array itself, so a new row needs no change here. The cast gives a signed count,
// which compares with an int index without a warning.
inline constexpr int kAssetCount = static_cast<int>(sizeof(kAssets) / sizeof(kAssets[0]));

// Sample format of every generated sound.
inline constexpr int kSampleRate = 16000;

}  // namespace gendata
