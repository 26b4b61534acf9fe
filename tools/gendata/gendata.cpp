// gendata: draws the skin pictures and synthesises the sounds of the program folder.
//
// Usage: gendata <program folder> [--preview <folder>]
//   Writes every file of the table in Assets.h into the program folder; with --preview
//   it also writes a PNG of each picture, for looking at them.
//
// Files written (name, size, purpose); the table in Assets.h is the source of this list.
//
//   tb_back.bmp              782x80         toolbar background; the toolbar takes its size
//   tb_connect.bmp           450x72         connect button: normal, hover, pressed, checked, disabled
//   tb_disconnect.bmp        360x72         connect button while on line: normal, hover, pressed, checked
//   tb_browser.bmp           360x72         browser button
//   tb_call.bmp              360x72         call page button
//   tb_sms.bmp               360x72         SMS page button
//   tb_contacts.bmp          360x72         contacts page button
//   tb_calllog.bmp           360x72         call-log page button
//   main_split.bmp           782x22         band between toolbar and pages
//   strip_back.bmp           782x86         compact status strip background (white labels on it)
//   strip_signal.bmp         310x19         strip signal bars, 1 to 5 bars, magenta transparent
//   status_back.bmp          218x411        status panel background (white texts on it)
//   status_signal1.bmp       43x14          status panel bars, level 1, magenta transparent
//   status_signal2.bmp       43x14          status panel bars, level 2
//   status_signal3.bmp       43x14          status panel bars, level 3
//   status_signal4.bmp       43x14          status panel bars, level 4
//   status_signal5.bmp       43x14          status panel bars, level 5
//   startup_back.bmp         340x120        start-up dialog background; status text at (120, 30)
//   startup_hide.bmp         252x26         start-up dialog Hide button at (231, 79)
//   connect_back.bmp         340x120        connect dialog background; status text at (110, 25)
//   connect_connect.bmp      252x26         connect dialog Connect button at (25, 81)
//   connect_cancel.bmp       252x26         connect dialog Cancel button at (231, 81)
//   useful_numbers.bmp       320x200        useful-numbers dialog picture
//   list_sort.bmp            22x11          list header sort arrows 11 x 11: ascending, descending; black is the mask
//   sms_left.bmp             84x411         SMS page left background behind the folder buttons
//   sms_title.bmp            478x168        SMS title strip, 7 images stacked: composer, 5 folders, none
//   sms_write.bmp            224x56         SMS composer button
//   sms_inbox.bmp            224x56         SMS inbox button
//   sms_outbox.bmp           224x56         SMS outbox button
//   sms_drafts.bmp           224x56         SMS drafts button
//   sms_trash.bmp            224x56         SMS trash button
//   sms_reports.bmp          224x56         SMS status-report button
//   sms_btn_contacts.bmp     216x20         composer Contacts button at (1, 6)
//   sms_btn_send.bmp         276x22         composer Send button
//   sms_btn_save.bmp         276x22         composer Save button
//   sms_btn_clear.bmp        276x22         composer Clear button
//   sms_btn_reply.bmp        276x22         message Reply button
//   sms_btn_sendsms.bmp      276x22         message Send button
//   sms_btn_forward.bmp      276x22         message Forward button
//   sms_btn_call.bmp         276x22         message Call button
//   sms_btn_delete.bmp       276x22         message Delete button
//   sms_btn_number.bmp       276x22         message Get number button
//   sms_btn_edit.bmp         276x22         message Edit button
//   sms_btn_restore.bmp      276x22         trash Restore button
//   contacts_head.bmp        562x24         contacts page header strip (counter drawn on the right)
//   contacts_detail_head.bmp 466x48         contact form header: add half over edit half
//   contacts_left.bmp        96x411         contact form left background (field labels on it)
//   contacts_btn_sms.bmp     222x22         contact list Send SMS button
//   contacts_btn_new.bmp     222x22         contact list New button
//   contacts_btn_edit.bmp    222x22         contact list Edit button
//   contacts_btn_call.bmp    222x22         contact list Call button
//   contacts_btn_delete.bmp  222x22         contact list Delete button
//   contacts_btn_search.bmp  222x22         contact list Search button
//   contacts_btn_back.bmp    222x22         contact list Back button (search mode)
//   contacts_btn_save.bmp    222x22         contact form Save button
//   contacts_btn_cancel.bmp  222x22         contact form Cancel button
//   picker_ok.bmp            216x24         contact picker OK button
//   picker_call.bmp          216x24         contact picker Call button
//   picker_cancel.bmp        216x24         contact picker Cancel button
//   picker_number_cancel.bmp 216x24         number chooser Cancel button
//   calllog_left.bmp         96x411         call-log left background behind the switches
//   calllog_head.bmp         466x72         call-log header, 3 stripes: missed, received, dialled
//   calllog_missed.bmp       256x64         missed-calls switch
//   calllog_received.bmp     256x64         received-calls switch
//   calllog_dialled.bmp      256x64         dialled-calls switch
//   calllog_btn_call.bmp     222x22         call-log Call button
//   calllog_btn_sms.bmp      222x22         call-log Send SMS button
//   calllog_btn_number.bmp   222x22         call-log Get number button
//   calllog_btn_delete.bmp   222x22         call-log Delete button
//   call_screen.bmp          286x212        phone screen at (41, 47)
//   call_keypad.bmp          196x232        keypad panel at (352, 47) behind the keys
//   key_1.bmp                156x30         dial-pad key 1
//   key_2.bmp                156x30         dial-pad key 2
//   key_3.bmp                156x30         dial-pad key 3
//   key_4.bmp                156x30         dial-pad key 4
//   key_5.bmp                156x30         dial-pad key 5
//   key_6.bmp                156x30         dial-pad key 6
//   key_7.bmp                156x30         dial-pad key 7
//   key_8.bmp                156x30         dial-pad key 8
//   key_9.bmp                156x30         dial-pad key 9
//   key_star.bmp             156x30         dial-pad key * (held: +)
//   key_0.bmp                156x30         dial-pad key 0
//   key_hash.bmp             156x30         dial-pad key #
//   call_dial.bmp            252x34         Dial button at (368, 62)
//   call_hangup.bmp          252x34         Cut (hang up) button at (459, 62)
//   call_clear.bmp           156x30         Clr button at (368, 101)
//   call_mute.bmp            156x30         Mute button at (424, 101), microphone on
//   call_muted.bmp           156x30         Mute button while muted
//   call_book.bmp            156x30         Book (contacts) button at (480, 101)
//   call_speaker.bmp         30x30          speaker picture at (26, 306)
//   call_vol_down.bmp        66x22          volume down at (63, 310)
//   call_vol_up.bmp          66x22          volume up at (314, 310)
//   call_vol_channel.bmp     220x18         volume slider channel at (89, 311)
//   call_vol_active.bmp      220x18         volume slider, the part up to the level
//   notify_call.bmp          200x136        incoming-call notifier skin
//   notify_sms.bmp           200x136        new-message notifier skin
//   notify_answer.bmp        228x24         notifier Answer button
//   notify_reject.bmp        228x24         notifier Reject button
//   notify_ignore.bmp        228x24         notifier Ignore button (waiting call)
//   notify_view.bmp          228x24         notifier View button
//   notify_close.bmp         228x24         notifier Close button
//   icon_sms_read.ico        16x16          row icon: message read
//   icon_sms_unread.ico      16x16          row icon: message unread
//   icon_sms_locked.ico      16x16          row icon: message locked
//   icon_sms_unlocked.ico    16x16          row icon: message not locked
//   icon_call_missed.ico     16x16          row icon: missed call, seen
//   icon_call_missed_new.ico 16x16          row icon: missed call, new
//   icon_call_received.ico   16x16          row icon: received call
//   icon_call_dialled.ico    16x16          row icon: dialled call
//   dtmf_1.wav               180 ms         dial-pad key tone 1
//   dtmf_2.wav               180 ms         dial-pad key tone 2
//   dtmf_3.wav               180 ms         dial-pad key tone 3
//   dtmf_4.wav               180 ms         dial-pad key tone 4
//   dtmf_5.wav               180 ms         dial-pad key tone 5
//   dtmf_6.wav               180 ms         dial-pad key tone 6
//   dtmf_7.wav               180 ms         dial-pad key tone 7
//   dtmf_8.wav               180 ms         dial-pad key tone 8
//   dtmf_9.wav               180 ms         dial-pad key tone 9
//   dtmf_0.wav               180 ms         dial-pad key tone 0
//   dtmf_star.wav            180 ms         dial-pad key tone *
//   dtmf_hash.wav            180 ms         dial-pad key tone #
//   SplashWnd.bmp            420x260        splash picture ([UISet] FlashBmpPath default)
//   logo.bmp                 150x56         toolbar logo, white transparent ([Toolbar Bmp Configuration 0])
//   call_logo.bmp            160x30         call page picture ([Calldlg Bmp Configuration 0])
//   nKDM.ico                 32x32, 16x16   program icon, 32 x 32 and 16 x 16
//   callvoice.wav            3000 ms        ring tone ([MainSet] CallVoicePath default), loops
//   SMSvoice.wav             600 ms         message tone ([MainSet] SMSVoicePath default)
//
// Bitmaps are written as 24-bit uncompressed BMP, icons as 32-bit ICO with an AND mask,
// sounds as PCM WAV. The output depends only on this program and the installed fonts.

#include "Assets.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace gendata;

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- file writers

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

// 24-bit bottom-up BMP; every pixel is written opaque.
std::vector<uint8_t> encodeBmp(const QImage& src) {
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t dataSize = uint32_t(stride) * uint32_t(h);
    std::vector<uint8_t> b;
    b.reserve(54 + dataSize);
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + dataSize);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(w));
    put32(b, uint32_t(h));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);  // BI_RGB
    put32(b, dataSize);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            b.push_back(uint8_t(qBlue(line[x])));
            b.push_back(uint8_t(qGreen(line[x])));
            b.push_back(uint8_t(qRed(line[x])));
        }
        for (int p = w * 3; p < stride; ++p) b.push_back(0);
    }
    return b;
}

// ICO with one 32-bit image per entry; the AND mask marks pixels below half alpha.
std::vector<uint8_t> encodeIco(const std::vector<QImage>& images) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const QImage& src : images) {
        const QImage img = src.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        const int maskStride = ((w + 31) / 32) * 4;
        std::vector<uint8_t> d;
        put32(d, 40);
        put32(d, uint32_t(w));
        put32(d, uint32_t(h * 2));
        put16(d, 1);
        put16(d, 32);
        put32(d, 0);
        put32(d, uint32_t(w * h * 4 + maskStride * h));
        put32(d, 0);
        put32(d, 0);
        put32(d, 0);
        put32(d, 0);
        for (int y = h - 1; y >= 0; --y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                d.push_back(uint8_t(qBlue(line[x])));
                d.push_back(uint8_t(qGreen(line[x])));
                d.push_back(uint8_t(qRed(line[x])));
                d.push_back(uint8_t(qAlpha(line[x])));
            }
        }
        for (int y = h - 1; y >= 0; --y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            std::vector<uint8_t> row(size_t(maskStride), 0);
            for (int x = 0; x < w; ++x)
                if (qAlpha(line[x]) < 128) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            d.insert(d.end(), row.begin(), row.end());
        }
        bodies.push_back(std::move(d));
    }
    std::vector<uint8_t> b;
    put16(b, 0);
    put16(b, 1);
    put16(b, uint32_t(images.size()));
    uint32_t offset = 6 + 16 * uint32_t(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        b.push_back(uint8_t(images[i].width() >= 256 ? 0 : images[i].width()));
        b.push_back(uint8_t(images[i].height() >= 256 ? 0 : images[i].height()));
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, 32);
        put32(b, uint32_t(bodies[i].size()));
        put32(b, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const auto& d : bodies) b.insert(b.end(), d.begin(), d.end());
    return b;
}

std::vector<uint8_t> encodeWav(const std::vector<double>& samples) {
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    std::vector<uint8_t> b;
    b.reserve(44 + dataSize);
    for (char c : std::string("RIFF")) b.push_back(uint8_t(c));
    put32(b, 36 + dataSize);
    for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kSampleRate);
    put32(b, kSampleRate * 2);
    put16(b, 2);
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    put32(b, dataSize);
    for (double s : samples) {
        const double c = std::max(-1.0, std::min(1.0, s));
        put16(b, uint32_t(uint16_t(int16_t(std::lround(c * 32767.0)))));
    }
    return b;
}

// ---------------------------------------------------------------- colours and text

QColor rgb(uint32_t c) { return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)); }

const QColor kAccentC = rgb(kAccent);
const QColor kAccentDarkC = rgb(kAccentDark);
const QColor kAccentLightC = rgb(kAccentLight);
const QColor kHoverC = rgb(0x3078C4);
const QColor kPressedC = rgb(0x123C6A);
const QColor kTextDark = rgb(0x2B3440);
const QColor kLineC = rgb(0xC5D3E6);

QFont font(int px, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QStringList parts(const char* label) { return QString::fromUtf8(label).split(QLatin1Char('|')); }

// Toolbar background colour at row y: a soft vertical gradient from the accent to its dark shade.
QColor toolbarAt(int y) {
    const double t = std::clamp(y / 79.0, 0.0, 1.0);
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(0x27, 0x15), mix(0x6E, 0x4A), mix(0xBA, 0x82));
}

void fillToolbarRows(QImage& img, int yOffset) {
    for (int y = 0; y < img.height(); ++y) {
        const QRgb c = toolbarAt(y + yOffset).rgb();
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) line[x] = c;
    }
}

QImage canvas(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

void prepare(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// ---------------------------------------------------------------- glyphs

// Draws a line-art glyph inside r with colour c. Strokes scale with the rectangle.
void drawGlyph(QPainter& p, Glyph g, const QRectF& r, const QColor& c) {
    const double s = std::min(r.width(), r.height());
    const double x0 = r.center().x() - s / 2, y0 = r.center().y() - s / 2;
    auto P = [&](double fx, double fy) { return QPointF(x0 + fx * s, y0 + fy * s); };
    auto R = [&](double fx, double fy, double fw, double fh) { return QRectF(x0 + fx * s, y0 + fy * s, fw * s, fh * s); };
    const double lw = std::max(1.2, s * 0.085);
    QPen pen(c, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    auto handset = [&](double angle) {
        p.save();
        p.translate(r.center());
        p.rotate(angle);
        p.translate(-r.center());
        QPainterPath path;
        path.moveTo(P(0.30, 0.16));
        path.cubicTo(P(0.10, 0.36), P(0.40, 0.86), P(0.80, 0.74));
        QPen thick(c, s * 0.15, Qt::SolidLine, Qt::RoundCap);
        p.setPen(thick);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(P(0.30, 0.16), s * 0.13, s * 0.13);
        p.drawEllipse(P(0.80, 0.74), s * 0.13, s * 0.13);
        p.restore();
    };
    auto document = [&]() {
        QPainterPath d;
        d.moveTo(P(0.22, 0.10));
        d.lineTo(P(0.62, 0.10));
        d.lineTo(P(0.80, 0.28));
        d.lineTo(P(0.80, 0.90));
        d.lineTo(P(0.22, 0.90));
        d.closeSubpath();
        p.drawPath(d);
        p.drawLine(P(0.62, 0.10), P(0.62, 0.28));
        p.drawLine(P(0.62, 0.28), P(0.80, 0.28));
    };
    auto tray = [&]() {
        QPainterPath t;
        t.moveTo(P(0.12, 0.56));
        t.lineTo(P(0.12, 0.86));
        t.lineTo(P(0.88, 0.86));
        t.lineTo(P(0.88, 0.56));
        p.drawPath(t);
        p.drawLine(P(0.12, 0.56), P(0.34, 0.56));
        p.drawLine(P(0.66, 0.56), P(0.88, 0.56));
        p.drawLine(P(0.34, 0.56), P(0.40, 0.68));
        p.drawLine(P(0.40, 0.68), P(0.60, 0.68));
        p.drawLine(P(0.60, 0.68), P(0.66, 0.56));
    };
    auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        const QPointF d = from - to;
        const double len = std::hypot(d.x(), d.y());
        const QPointF u = d / len * (s * 0.26);
        const QPointF n(-u.y(), u.x());
        p.drawLine(to, to + u * 0.7 + n * 0.7);
        p.drawLine(to, to + u * 0.7 - n * 0.7);
    };
    auto envelope = [&](bool open) {
        if (open) {
            QPainterPath e;
            e.moveTo(P(0.10, 0.44));
            e.lineTo(P(0.50, 0.14));
            e.lineTo(P(0.90, 0.44));
            e.lineTo(P(0.90, 0.84));
            e.lineTo(P(0.10, 0.84));
            e.closeSubpath();
            p.drawPath(e);
            p.drawLine(P(0.10, 0.44), P(0.50, 0.66));
            p.drawLine(P(0.90, 0.44), P(0.50, 0.66));
        } else {
            p.drawRoundedRect(R(0.08, 0.22, 0.84, 0.58), s * 0.05, s * 0.05);
            p.drawLine(P(0.10, 0.26), P(0.50, 0.56));
            p.drawLine(P(0.90, 0.26), P(0.50, 0.56));
        }
    };
    auto lock = [&](bool open) {
        p.setBrush(c);
        p.drawRoundedRect(R(0.18, 0.46, 0.64, 0.44), s * 0.06, s * 0.06);
        p.setBrush(Qt::NoBrush);
        QPen sh(c, s * 0.11, Qt::SolidLine, Qt::FlatCap);
        p.setPen(sh);
        QPainterPath a;
        if (open) {
            a.moveTo(P(0.32, 0.46));
            a.lineTo(P(0.32, 0.30));
            a.arcTo(R(0.32, 0.08, 0.36, 0.40), 180, -180);
            a.lineTo(P(0.68, 0.34));
            p.save();
            p.translate(s * 0.18, 0);
            p.drawPath(a);
            p.restore();
        } else {
            a.moveTo(P(0.32, 0.46));
            a.lineTo(P(0.32, 0.30));
            a.arcTo(R(0.32, 0.10, 0.36, 0.40), 180, -180);
            a.lineTo(P(0.68, 0.46));
            p.drawPath(a);
        }
    };
    auto mic = [&]() {
        p.drawRoundedRect(R(0.38, 0.10, 0.24, 0.46), s * 0.12, s * 0.12);
        QPainterPath a;
        a.arcMoveTo(R(0.24, 0.20, 0.52, 0.50), 180);
        a.arcTo(R(0.24, 0.20, 0.52, 0.50), 180, 180);
        p.drawPath(a);
        p.drawLine(P(0.50, 0.70), P(0.50, 0.86));
        p.drawLine(P(0.36, 0.88), P(0.64, 0.88));
    };

    switch (g) {
    case Glyph::None:
        break;
    case Glyph::Link:
    case Glyph::Unlink: {
        // two chain links; apart when disconnecting
        const double gap = g == Glyph::Unlink ? 0.07 : 0.0;
        p.save();
        p.translate(r.center());
        p.rotate(-45);
        p.translate(-r.center());
        p.drawRoundedRect(R(0.06 - gap, 0.36, 0.50, 0.28), s * 0.14, s * 0.14);
        p.drawRoundedRect(R(0.44 + gap, 0.36, 0.50, 0.28), s * 0.14, s * 0.14);
        p.restore();
        if (g == Glyph::Unlink) {
            p.drawLine(P(0.22, 0.18), P(0.30, 0.30));
            p.drawLine(P(0.70, 0.70), P(0.78, 0.82));
        }
        break;
    }
    case Glyph::Globe:
        p.drawEllipse(R(0.10, 0.10, 0.80, 0.80));
        p.drawEllipse(R(0.32, 0.10, 0.36, 0.80));
        p.drawLine(P(0.10, 0.50), P(0.90, 0.50));
        p.drawLine(P(0.50, 0.10), P(0.50, 0.90));
        p.drawLine(P(0.18, 0.30), P(0.82, 0.30));
        p.drawLine(P(0.18, 0.70), P(0.82, 0.70));
        break;
    case Glyph::Phone:
        handset(0);
        break;
    case Glyph::HangUp:
        handset(135);
        break;
    case Glyph::Envelope:
        envelope(false);
        break;
    case Glyph::EnvelopeOpen:
        envelope(true);
        break;
    case Glyph::Person: {
        p.drawEllipse(R(0.33, 0.08, 0.34, 0.34));
        QPainterPath b;
        b.moveTo(P(0.12, 0.92));
        b.cubicTo(P(0.12, 0.55), P(0.88, 0.55), P(0.88, 0.92));
        b.closeSubpath();
        p.drawPath(b);
        break;
    }
    case Glyph::CallLog:
        p.drawEllipse(R(0.10, 0.10, 0.80, 0.80));
        p.drawLine(P(0.50, 0.50), P(0.50, 0.24));
        p.drawLine(P(0.50, 0.50), P(0.68, 0.60));
        break;
    case Glyph::Pencil: {
        p.save();
        p.translate(r.center());
        p.rotate(45);
        p.translate(-r.center());
        p.drawRect(R(0.40, 0.04, 0.20, 0.64));
        QPainterPath tip;
        tip.moveTo(P(0.40, 0.68));
        tip.lineTo(P(0.50, 0.90));
        tip.lineTo(P(0.60, 0.68));
        p.drawPath(tip);
        p.drawLine(P(0.40, 0.16), P(0.60, 0.16));
        p.restore();
        break;
    }
    case Glyph::Inbox:
        tray();
        arrow(P(0.50, 0.08), P(0.50, 0.50));
        break;
    case Glyph::Outbox:
        tray();
        arrow(P(0.50, 0.50), P(0.50, 0.08));
        break;
    case Glyph::Draft:
        document();
        p.drawLine(P(0.34, 0.46), P(0.68, 0.46));
        p.drawLine(P(0.34, 0.60), P(0.68, 0.60));
        p.drawLine(P(0.34, 0.74), P(0.56, 0.74));
        break;
    case Glyph::Report:
        document();
        p.drawLine(P(0.34, 0.60), P(0.46, 0.72));
        p.drawLine(P(0.46, 0.72), P(0.68, 0.46));
        break;
    case Glyph::Trash: {
        p.drawLine(P(0.14, 0.22), P(0.86, 0.22));
        p.drawLine(P(0.40, 0.22), P(0.42, 0.10));
        p.drawLine(P(0.42, 0.10), P(0.58, 0.10));
        p.drawLine(P(0.58, 0.10), P(0.60, 0.22));
        QPainterPath body;
        body.moveTo(P(0.22, 0.22));
        body.lineTo(P(0.28, 0.90));
        body.lineTo(P(0.72, 0.90));
        body.lineTo(P(0.78, 0.22));
        p.drawPath(body);
        p.drawLine(P(0.42, 0.36), P(0.43, 0.76));
        p.drawLine(P(0.58, 0.36), P(0.57, 0.76));
        break;
    }
    case Glyph::Missed:
    case Glyph::MissedNew: {
        // a bounce: in, then out again
        QPainterPath m;
        m.moveTo(P(0.12, 0.24));
        m.lineTo(P(0.46, 0.62));
        m.lineTo(P(0.86, 0.22));
        p.drawPath(m);
        p.drawLine(P(0.86, 0.22), P(0.62, 0.22));
        p.drawLine(P(0.86, 0.22), P(0.86, 0.46));
        break;  // new and seen differ by colour only
    }
    case Glyph::Received:
        arrow(P(0.84, 0.16), P(0.22, 0.78));
        p.drawLine(P(0.16, 0.88), P(0.84, 0.88));
        break;
    case Glyph::Dialled:
        arrow(P(0.20, 0.80), P(0.80, 0.20));
        p.drawLine(P(0.16, 0.90), P(0.84, 0.90));
        break;
    case Glyph::Book:
        p.drawRoundedRect(R(0.20, 0.08, 0.62, 0.84), s * 0.05, s * 0.05);
        p.drawLine(P(0.32, 0.08), P(0.32, 0.92));
        p.drawEllipse(R(0.48, 0.26, 0.20, 0.20));
        p.drawLine(P(0.44, 0.62), P(0.72, 0.62));
        break;
    case Glyph::Mic:
        mic();
        break;
    case Glyph::MicOff:
        mic();
        p.drawLine(P(0.16, 0.12), P(0.84, 0.88));
        break;
    case Glyph::Backspace: {
        QPainterPath b;
        b.moveTo(P(0.06, 0.50));
        b.lineTo(P(0.30, 0.22));
        b.lineTo(P(0.92, 0.22));
        b.lineTo(P(0.92, 0.78));
        b.lineTo(P(0.30, 0.78));
        b.closeSubpath();
        p.drawPath(b);
        p.drawLine(P(0.46, 0.38), P(0.70, 0.62));
        p.drawLine(P(0.70, 0.38), P(0.46, 0.62));
        break;
    }
    case Glyph::Speaker: {
        QPainterPath sp;
        sp.moveTo(P(0.10, 0.38));
        sp.lineTo(P(0.28, 0.38));
        sp.lineTo(P(0.50, 0.18));
        sp.lineTo(P(0.50, 0.82));
        sp.lineTo(P(0.28, 0.62));
        sp.lineTo(P(0.10, 0.62));
        sp.closeSubpath();
        p.setBrush(c);
        p.drawPath(sp);
        p.setBrush(Qt::NoBrush);
        p.drawArc(R(0.40, 0.32, 0.28, 0.36), -60 * 16, 120 * 16);
        p.drawArc(R(0.36, 0.18, 0.50, 0.64), -60 * 16, 120 * 16);
        break;
    }
    case Glyph::Minus:
        p.drawLine(P(0.24, 0.50), P(0.76, 0.50));
        break;
    case Glyph::Plus:
        p.drawLine(P(0.24, 0.50), P(0.76, 0.50));
        p.drawLine(P(0.50, 0.24), P(0.50, 0.76));
        break;
    case Glyph::Lock:
        lock(false);
        break;
    case Glyph::Unlock:
        lock(true);
        break;
    case Glyph::Modem:
        // a USB stick sending radio waves
        p.drawRoundedRect(R(0.08, 0.46, 0.64, 0.30), s * 0.07, s * 0.07);
        p.drawRect(R(0.72, 0.52, 0.16, 0.18));
        p.drawArc(R(0.20, 0.18, 0.24, 0.24), 45 * 16, 90 * 16);
        p.drawArc(R(0.10, 0.06, 0.44, 0.44), 45 * 16, 90 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(R(0.28, 0.27, 0.08, 0.08));
        break;
    }
    p.restore();
}

// ---------------------------------------------------------------- pictures

void drawCentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& f, const QColor& c,
                     int flags = Qt::AlignCenter) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, text);
    p.restore();
}

QImage toolbarButton(const Asset& a) {
    QImage img = canvas(a.width, a.height, Qt::black);
    fillToolbarRows(img, 4);
    QPainter p(&img);
    prepare(p);
    const QString label = QString::fromUtf8(a.label);
    for (int f = 0; f < a.frames; ++f) {
        const QRectF cell(f * kTbW, 0, kTbW, kTbH);
        const QRectF plate = cell.adjusted(3, 3, -3, -3);
        QColor ink(255, 255, 255, 235);
        switch (f) {
        case 1:  // hover
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 40));
            p.drawRoundedRect(plate, 6, 6);
            break;
        case 2:  // pressed
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 70));
            p.drawRoundedRect(plate, 6, 6);
            break;
        case 3:  // checked: the current page
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255));
            p.drawRoundedRect(plate, 6, 6);
            ink = kAccentDarkC;
            break;
        case 4:  // disabled
            ink = QColor(255, 255, 255, 90);
            break;
        default:
            break;
        }
        drawGlyph(p, a.glyph, QRectF(cell.center().x() - 17, 10, 34, 34), ink);
        drawCentredText(p, QRectF(cell.left(), 48, kTbW, 18), label, font(12, true), ink);
    }
    return img;
}

QImage pushButton(const Asset& a) {
    const int w = a.width / 3;
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    const QColor fills[3] = {kAccentC, kHoverC, kPressedC};
    for (int f = 0; f < 3; ++f) {
        const QRectF r(f * w + 0.5, 0.5, w - 1.0, a.height - 1.0);
        p.setPen(QPen(f == 2 ? kPressedC : kAccentDarkC, 1));
        p.setBrush(fills[f]);
        p.drawRoundedRect(r, 3, 3);
        if (f != 2) {  // a faint top light, so the flat button still reads as a button
            p.setPen(QPen(QColor(255, 255, 255, 45), 1));
            p.drawLine(QPointF(f * w + 3, 1.5), QPointF(f * w + w - 3, 1.5));
        }
    }
    return img;
}

// Keys and small glyph buttons on a light surface: white key, hover tint, accent when pressed.
QImage keyButton(const Asset& a) {
    const int w = a.width / 3;
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    // the muted look and the Dial key stand out in every state
    const bool active = a.glyph == Glyph::MicOff || (a.glyph == Glyph::Phone && a.style == Style::GlyphButton);
    const QStringList text = parts(a.label);
    for (int f = 0; f < 3; ++f) {
        const QRectF r(f * w + 0.5, 0.5, w - 1.0, a.height - 1.0);
        QColor fill = f == 0 ? QColor(Qt::white) : f == 1 ? kAccentLightC : kAccentC;
        QColor ink = f == 2 ? QColor(Qt::white) : kAccentDarkC;
        if (active) {
            fill = f == 0 ? kAccentC : f == 1 ? kHoverC : kPressedC;
            ink = Qt::white;
        }
        p.setPen(QPen(f == 2 || active ? kAccentDarkC : rgb(0xB8C4D4), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 4, 4);
        if (a.style == Style::DialKey) {
            const bool letters = text.size() > 1;
            QRectF digit(f * w, 0, letters ? w * 0.47 : w, a.height);
            drawCentredText(p, digit, text[0], font(16, true), ink,
                            letters ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter));
            if (letters) {
                QColor small = ink;
                if (f != 2) small = rgb(0x5B6B80);
                drawCentredText(p, QRectF(f * w + w * 0.52, 0, w * 0.46, a.height), text[1], font(7, false), small,
                                Qt::AlignLeft | Qt::AlignVCenter);
            }
        } else {
            const double gs = std::min(a.height - 8.0, 22.0);
            drawGlyph(p, a.glyph, QRectF(f * w + (w - gs) / 2, (a.height - gs) / 2, gs, gs), ink);
        }
    }
    return img;
}

QImage folderButton(const Asset& a) {
    const int w = a.width / 4;
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    const QString label = QString::fromUtf8(a.label);
    for (int f = 0; f < 4; ++f) {
        const QRectF cell(f * w, 0, w, a.height);
        const QRectF plate = cell.adjusted(1.5, 1.5, -1.5, -1.5);
        QColor ink = kAccentDarkC, text = kTextDark;
        if (f == 1) {
            p.setPen(QPen(kLineC, 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(plate, 5, 5);
        } else if (f == 2) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgb(0xC9DAEF));
            p.drawRoundedRect(plate, 5, 5);
        } else if (f == 3) {
            p.setPen(Qt::NoPen);
            p.setBrush(kAccentC);
            p.drawRoundedRect(plate, 5, 5);
            ink = text = Qt::white;
        }
        const double gs = a.height * 0.46;
        drawGlyph(p, a.glyph, QRectF(cell.center().x() - gs / 2, a.height * 0.10, gs, gs), ink);
        drawCentredText(p, QRectF(cell.left(), a.height * 0.62, w, a.height * 0.32), label, font(10, true), text);
    }
    return img;
}

// Light title strips with the title on the left; the program draws a counter on the right.
void titleStrip(QPainter& p, const QRectF& r, const QString& title, Glyph g) {
    p.fillRect(r, Qt::white);
    p.fillRect(QRectF(r.left(), r.bottom() - 2, r.width(), 2), kAccentC);
    double x = r.left() + 10;
    if (g != Glyph::None) {
        drawGlyph(p, g, QRectF(x, r.top() + 4, r.height() - 9, r.height() - 9), kAccentC);
        x += r.height();
    }
    drawCentredText(p, QRectF(x, r.top(), r.width() - x, r.height() - 2), title, font(13, true), kAccentDarkC,
                    Qt::AlignLeft | Qt::AlignVCenter);
}

QImage stackedTitles(const Asset& a, Glyph g) {
    QImage img = canvas(a.width, a.height, Qt::white);
    QPainter p(&img);
    prepare(p);
    const QStringList titles = parts(a.label);
    const double h = double(a.height) / a.frames;
    for (int i = 0; i < a.frames; ++i) titleStrip(p, QRectF(0, i * h, a.width, h), titles.value(i), g);
    return img;
}

QImage leftPanel(const Asset& a) {
    QImage img = canvas(a.width, a.height, kAccentLightC);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, 6, a.height), kAccentC);
    p.fillRect(QRect(a.width - 1, 0, 1, a.height), kLineC);
    return img;
}

QImage signalStrip(const Asset& a) {
    // No smoothing: every pixel is either a bar colour or exactly the key colour.
    QImage img = canvas(a.width, a.height, rgb(kKeyMagenta));
    QPainter p(&img);
    const int cellW = a.width / a.frames;
    for (int level = 1; level <= a.frames; ++level) {
        const int x0 = (level - 1) * cellW;
        for (int bar = 0; bar < 5; ++bar) {
            const int bh = 4 + bar * (a.height - 4) / 4;
            const QRect br(x0 + 14 + bar * 7, a.height - bh, 5, bh);
            p.fillRect(br, bar < level ? QColor(Qt::white) : rgb(0x6F8DB3));
        }
    }
    return img;
}

QImage statusSignal(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(kKeyMagenta));
    QPainter p(&img);
    const int level = a.label[0] - '0';
    for (int bar = 0; bar < 5; ++bar) {
        const int bh = 4 + bar * (a.height - 4) / 4;
        p.fillRect(QRect(2 + bar * 8, a.height - bh, 6, bh), bar < level ? QColor(Qt::white) : rgb(0x6F8DB3));
    }
    return img;
}

QImage darkPanel(int w, int h) {
    QImage img = canvas(w, h, kAccentDarkC);
    QPainter p(&img);
    QLinearGradient gr(0, 0, 0, h);
    gr.setColorAt(0, rgb(0x1B5796));
    gr.setColorAt(1, rgb(0x123D6C));
    p.fillRect(QRect(0, 0, w, h), gr);
    return img;
}

QImage statusBack(const Asset& a) {
    QImage img = darkPanel(a.width, a.height);
    QPainter p(&img);
    prepare(p);
    const QColor line(255, 255, 255, 50);
    // network block: mode line, bars at (97, 44), operator line at y 90
    drawGlyph(p, Glyph::Modem, QRectF(70, 40, 22, 22), QColor(255, 255, 255, 160));
    for (int y : {124, 198, 296, 388}) p.fillRect(QRect(8, y, a.width - 16, 1), line);
    p.fillRect(QRect(0, 0, a.width, 3), kAccentC);
    p.fillRect(QRect(0, 0, 1, a.height), QColor(255, 255, 255, 30));
    return img;
}

QImage promptBar(const Asset& a) {
    QImage img = darkPanel(a.width, a.height);
    QPainter p(&img);
    prepare(p);
    const QColor line(255, 255, 255, 50);
    drawGlyph(p, Glyph::Modem, QRectF(30, 34, 24, 24), QColor(255, 255, 255, 160));
    // separators around the signal, before the traffic field and after it (labels at y 37)
    for (int x : {140, 518, 652}) p.fillRect(QRect(x, 32, 1, 28), line);
    p.fillRect(QRect(0, 0, a.width, 2), kAccentC);
    return img;
}

QImage mainSplit(const Asset& a) {
    QImage img = canvas(a.width, a.height, kAccentLightC);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, a.width, 2), kAccentDarkC);
    p.fillRect(QRect(0, a.height - 1, a.width, 1), kLineC);
    return img;
}

QImage dialogBack(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(0xF7F9FC));
    QPainter p(&img);
    prepare(p);
    p.fillRect(QRect(0, 0, a.width, 4), kAccentC);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentLightC);
    p.drawEllipse(QRectF(28, 16, 56, 56));
    drawGlyph(p, a.glyph, QRectF(36, 24, 40, 40), kAccentC);
    p.fillRect(QRect(0, a.height - 1, a.width, 1), kLineC);
    return img;
}

QImage callScreen(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x3A4656));
    p.drawRoundedRect(QRectF(0, 0, a.width, a.height), 12, 12);
    // mid-tone screen: the black and the white labels on it both stay legible
    QLinearGradient gr(0, 6, 0, a.height - 6);
    gr.setColorAt(0, rgb(0x6A92BE));
    gr.setColorAt(1, rgb(0x5780AC));
    p.setBrush(gr);
    p.drawRoundedRect(QRectF(6, 6, a.width - 12, a.height - 12), 8, 8);
    return img;
}

QImage keypad(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    p.setPen(QPen(rgb(0xB8C4D4), 1));
    p.setBrush(rgb(kKeypadPanel));
    p.drawRoundedRect(QRectF(0.5, 0.5, a.width - 1.0, a.height - 1.0), 10, 10);
    return img;
}

QImage volume(const Asset& a, bool active) {
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    // a wedge that grows to the right
    QPainterPath wedge;
    wedge.moveTo(1, a.height - 2);
    wedge.lineTo(a.width - 1, a.height - 2);
    wedge.lineTo(a.width - 1, 1);
    wedge.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(active ? kAccentC : rgb(0xB3BDC9));
    p.drawPath(wedge);
    return img;
}

QImage notifierBack(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    QLinearGradient gr(0, 0, 0, 44);
    gr.setColorAt(0, rgb(0x2A72BF));
    gr.setColorAt(1, kAccentDarkC);
    p.fillRect(QRect(0, 0, a.width, 44), gr);
    drawGlyph(p, a.glyph, QRectF(12, 8, 28, 28), Qt::white);
    p.setPen(QPen(kAccentDarkC, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, a.width - 1.0, a.height - 1.0));
    return img;
}

QImage usefulNumbers(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    drawGlyph(p, a.glyph, QRectF(16, 14, 28, 28), kAccentC);
    drawCentredText(p, QRectF(54, 12, 250, 32), QStringLiteral("Useful numbers"), font(18, true), kAccentDarkC,
                    Qt::AlignLeft | Qt::AlignVCenter);
    p.fillRect(QRect(16, 50, a.width - 32, 2), kAccentC);
    const char* rows[][2] = {{"Customer service", "1800 123 456"},
                             {"Customer service (mobile)", "*611"},
                             {"Emergency", "112"},
                             {"Card activation", "*228"}};
    int y = 62;
    for (auto& row : rows) {
        drawCentredText(p, QRectF(20, y, 190, 26), QString::fromUtf8(row[0]), font(13, false), kTextDark,
                        Qt::AlignLeft | Qt::AlignVCenter);
        drawCentredText(p, QRectF(200, y, 100, 26), QString::fromUtf8(row[1]), font(13, true), kTextDark,
                        Qt::AlignRight | Qt::AlignVCenter);
        y += 32;
    }
    return img;
}

QImage sortArrows(const Asset& a) {
    // Black is the mask colour: hard edges keep the mask clean.
    QImage img = canvas(a.width, a.height, Qt::black);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(0x6B7686));
    const QPointF up[3] = {{1.5, 8.5}, {9.5, 8.5}, {5.5, 2.5}};
    const QPointF down[3] = {{12.5, 2.5}, {20.5, 2.5}, {16.5, 8.5}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
    return img;
}

QImage splash(const Asset& a) {
    QImage img = canvas(a.width, a.height, kAccentC);
    QPainter p(&img);
    prepare(p);
    QLinearGradient gr(0, 0, a.width, a.height);
    gr.setColorAt(0, rgb(0x2A74C2));
    gr.setColorAt(1, rgb(0x123D6C));
    p.fillRect(img.rect(), gr);
    drawGlyph(p, a.glyph, QRectF(a.width / 2.0 - 45, 34, 90, 90), Qt::white);
    drawCentredText(p, QRectF(0, 134, a.width, 40), QStringLiteral("KESTRO Data Card"), font(28, true), Qt::white);
    drawCentredText(p, QRectF(0, 176, a.width, 24), QStringLiteral("Mobile broadband, messages and calls"),
                    font(13, false), QColor(255, 255, 255, 200));
    p.fillRect(QRect(a.width / 2 - 60, 214, 120, 3), QColor(255, 255, 255, 120));
    drawCentredText(p, QRectF(0, 224, a.width, 20), QStringLiteral("Starting..."), font(11, false),
                    QColor(255, 255, 255, 180));
    return img;
}

// The toolbar logo is blitted with white left out; its own pixels are blended with the toolbar
// colour behind them (it sits centred at y 40), so no white fringe shows around the letters.
QImage logo(const Asset& a) {
    QImage mask = canvas(a.width, a.height, Qt::transparent);
    {
        QPainter p(&mask);
        prepare(p);
        const QColor ink(250, 250, 250);
        drawGlyph(p, Glyph::Modem, QRectF(4, 10, 36, 36), ink);
        drawCentredText(p, QRectF(44, 4, a.width - 44, 32), QString::fromUtf8(a.label), font(24, true), ink,
                        Qt::AlignLeft | Qt::AlignVCenter);
        drawCentredText(p, QRectF(46, 34, a.width - 46, 18), QStringLiteral("Data Card"), font(12, false), ink,
                        Qt::AlignLeft | Qt::AlignVCenter);
    }
    QImage img = canvas(a.width, a.height, Qt::white);
    const int top = 40 - a.height / 2;
    for (int y = 0; y < a.height; ++y) {
        const QColor bg = toolbarAt(top + y);
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < a.width; ++x) {
            const int al = qAlpha(m[x]);
            if (al == 0) continue;  // stays the key colour
            auto mix = [al](int fg, int b) { return (fg * al + b * (255 - al)) / 255; };
            // the mask is premultiplied: undo that before blending
            const int r = std::min(250, qRed(m[x]) * 255 / al), g = std::min(250, qGreen(m[x]) * 255 / al),
                      b = std::min(250, qBlue(m[x]) * 255 / al);
            out[x] = qRgb(mix(r, bg.red()), mix(g, bg.green()), mix(b, bg.blue()));
        }
    }
    return img;
}

QImage callLogo(const Asset& a) {
    QImage img = canvas(a.width, a.height, rgb(a.back));
    QPainter p(&img);
    prepare(p);
    drawCentredText(p, QRectF(0, 0, 92, a.height), QString::fromUtf8(a.label), font(18, true), kAccentC,
                    Qt::AlignLeft | Qt::AlignVCenter);
    drawCentredText(p, QRectF(92, 0, a.width - 92, a.height), QStringLiteral("Data Card"), font(12, false),
                    rgb(0x5B6B80), Qt::AlignLeft | Qt::AlignVCenter);
    return img;
}

QImage rowIcon(Glyph g, int size) {
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    prepare(p);
    QColor c = kAccentC;
    if (g == Glyph::EnvelopeOpen || g == Glyph::Unlock || g == Glyph::Missed) c = rgb(0x8A96A6);
    if (g == Glyph::Lock) c = kAccentDarkC;
    drawGlyph(p, g, QRectF(0, 0, size, size), c);
    return img;
}

QImage appIcon(int size) {
    QImage img = canvas(size, size, Qt::transparent);
    QPainter p(&img);
    prepare(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentC);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.2, size * 0.2);
    drawGlyph(p, Glyph::Modem, QRectF(size * 0.12, size * 0.12, size * 0.76, size * 0.76), Qt::white);
    return img;
}

QImage picture(const Asset& a) {
    switch (a.style) {
    case Style::ToolbarBack: {
        QImage img = canvas(a.width, a.height, Qt::black);
        fillToolbarRows(img, 0);
        QPainter p(&img);
        p.fillRect(QRect(0, a.height - 1, a.width, 1), kAccentDarkC);
        return img;
    }
    case Style::ToolbarButton: return toolbarButton(a);
    case Style::MainSplit: return mainSplit(a);
    case Style::PromptBar: return promptBar(a);
    case Style::PromptSignal: return signalStrip(a);
    case Style::StatusBack: return statusBack(a);
    case Style::StatusSignal: return statusSignal(a);
    case Style::StartupBack:
    case Style::ConnectBack: return dialogBack(a);
    case Style::PushButton: return pushButton(a);
    case Style::GlyphButton:
    case Style::DialKey: return keyButton(a);
    case Style::FolderButton: return folderButton(a);
    case Style::SmsLeft:
    case Style::LeftPanel: return leftPanel(a);
    case Style::SmsTitle:
    case Style::CallLogHead: return stackedTitles(a, Glyph::None);
    case Style::ContactsHead:
    case Style::DetailHead: return stackedTitles(a, a.glyph);
    case Style::CallScreen: return callScreen(a);
    case Style::Keypad: return keypad(a);
    case Style::Speaker: {
        QImage img = canvas(a.width, a.height, rgb(a.back));
        QPainter p(&img);
        prepare(p);
        drawGlyph(p, a.glyph, QRectF(2, 2, a.width - 4, a.height - 4), rgb(0x4A5566));
        return img;
    }
    case Style::VolumeChannel: return volume(a, false);
    case Style::VolumeActive: return volume(a, true);
    case Style::NotifierBack: return notifierBack(a);
    case Style::UsefulNumbers: return usefulNumbers(a);
    case Style::SortArrows: return sortArrows(a);
    case Style::Splash: return splash(a);
    case Style::Logo: return logo(a);
    case Style::CallLogo: return callLogo(a);
    default: return {};
    }
}

// ---------------------------------------------------------------- sounds

// Linear fade in and out over `ramp` samples, so tones start and stop without a click.
double envelope(size_t i, size_t n, size_t ramp) {
    if (i < ramp) return double(i) / double(ramp);
    if (i + ramp > n) return double(n - i) / double(ramp);
    return 1.0;
}

std::vector<double> dtmf(char key, int ms) {
    static const char* keys = "123456789*0#";
    static const double rows[4] = {697, 770, 852, 941};
    static const double cols[3] = {1209, 1336, 1477};
    const int k = int(std::strchr(keys, key) - keys);
    const double f1 = rows[k / 3], f2 = cols[k % 3];
    const size_t n = size_t(kSampleRate) * size_t(ms) / 1000;
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSampleRate;
        s[i] = 0.32 * envelope(i, n, 80) * (std::sin(2 * kPi * f1 * t) + std::sin(2 * kPi * f2 * t));
    }
    return s;
}

std::vector<double> ring(int ms) {
    // two trilled bursts (C6 and E6 alternating every 50 ms), then a pause; played in a loop
    const size_t n = size_t(kSampleRate) * size_t(ms) / 1000;
    std::vector<double> s(n, 0.0);
    const double bursts[2][2] = {{0.0, 0.45}, {0.65, 1.10}};
    for (const auto& b : bursts) {
        const size_t i0 = size_t(b[0] * kSampleRate), i1 = size_t(b[1] * kSampleRate);
        const size_t seg = size_t(0.05 * kSampleRate);
        for (size_t i = i0; i < i1 && i < n; ++i) {
            const size_t k = (i - i0) / seg;
            const double f = k % 2 ? 1318.5 : 1046.5;
            const double t = double(i) / kSampleRate;
            const double e = envelope(i - i0 - k * seg, seg, 40) * envelope(i - i0, i1 - i0, 160);
            s[i] = 0.45 * e * (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t));
        }
    }
    return s;
}

std::vector<double> messageTone(int ms) {
    // two bell-like notes, B5 then E6, each decaying
    const size_t n = size_t(kSampleRate) * size_t(ms) / 1000;
    std::vector<double> s(n, 0.0);
    const double notes[2][3] = {{0.0, 987.77, 0.16}, {0.14, 1318.5, 0.46}};
    for (const auto& nt : notes) {
        const size_t i0 = size_t(nt[0] * kSampleRate);
        const size_t len = size_t(nt[2] * kSampleRate);
        for (size_t j = 0; j < len && i0 + j < n; ++j) {
            const double t = double(j) / kSampleRate;
            const double e = std::exp(-t * 7.0) * envelope(j, len, 60);
            s[i0 + j] += 0.5 * e * (std::sin(2 * kPi * nt[1] * t) + 0.3 * std::sin(2 * kPi * 2 * nt[1] * t));
        }
    }
    return s;
}


// ---------------------------------------------------------------- previews

const Asset* findAsset(const char* file) {
    for (const Asset& a : kAssets)
        if (std::strcmp(a.file, file) == 0) return &a;
    return nullptr;
}

// Copies frame `frame` of a picture to (x, y); with a key colour, pixels of that colour are left out.
void blit(QImage& dst, const char* file, int x, int y, int frame = 0, int key = -1) {
    const Asset* a = findAsset(file);
    if (!a) return;
    const QImage src = picture(*a).convertToFormat(QImage::Format_RGB32);
    const bool stacked = a->style == Style::SmsTitle || a->style == Style::CallLogHead || a->style == Style::DetailHead;
    const int fw = stacked ? a->width : a->width / a->frames;
    const int fh = stacked ? a->height / a->frames : a->height;
    const int sx = stacked ? 0 : frame * fw, sy = stacked ? frame * fh : 0;
    for (int j = 0; j < fh; ++j)
        for (int i = 0; i < fw; ++i) {
            const QRgb c = src.pixel(sx + i, sy + j);
            if (key >= 0 && (c & 0xFFFFFF) == uint32_t(key)) continue;
            if (x + i < dst.width() && y + j < dst.height()) dst.setPixel(x + i, y + j, c);
        }
}

// Rough layouts of the main windows, from the positions the windows use, to judge the pictures together.
void writeMockups(const std::string& dir) {
    QImage main(782, 513, QImage::Format_RGB32);
    main.fill(Qt::white);
    blit(main, "tb_back.bmp", 0, 0);
    blit(main, "tb_connect.bmp", 23, 4);
    blit(main, "tb_browser.bmp", 118, 4);
    const char* pages[] = {"tb_call.bmp", "tb_sms.bmp", "tb_contacts.bmp", "tb_calllog.bmp"};
    for (int i = 0; i < 4; ++i) blit(main, pages[i], 209 + 95 * i, 4, i == 1 ? 3 : 0);
    blit(main, "logo.bmp", 673 - 75, 40 - 28, 0, 0xFFFFFF);
    blit(main, "main_split.bmp", 0, 80);
    // SMS page at (0, 102), inbox shown
    blit(main, "sms_left.bmp", 0, 102);
    blit(main, "sms_title.bmp", 86, 102, 1);
    const char* folders[] = {"sms_write.bmp", "sms_inbox.bmp", "sms_outbox.bmp", "sms_drafts.bmp", "sms_trash.bmp", "sms_reports.bmp"};
    const int fy[] = {8, 67, 125, 185, 244, 305};
    for (int i = 0; i < 6; ++i) blit(main, folders[i], 25, 102 + fy[i], i == 1 ? 3 : (i == 2 ? 1 : 0));
    const char* row[] = {"sms_btn_delete.bmp", "sms_btn_number.bmp", "sms_btn_call.bmp", "sms_btn_forward.bmp", "sms_btn_reply.bmp"};
    for (int i = 0; i < 5; ++i) blit(main, row[i], 86 + 386 - 96 * i, 102 + 24 + 362, i == 0 ? 1 : 0);
    blit(main, "status_back.bmp", 564, 102);
    blit(main, "status_signal4.bmp", 564 + 97, 102 + 44, 0, 0xFF00FF);
    {
        QPainter p(&main);
        p.setFont(font(14, true));
        p.setPen(Qt::white);
        p.drawText(QRect(564 + 10, 102 + 90, 208, 15), Qt::AlignCenter, QStringLiteral("KESTRO Network"));
        p.drawText(QRect(564 + 9, 102 + 139, 200, 15), Qt::AlignLeft, QStringLiteral("Duration   00:12:34"));
        p.setPen(Qt::black);
        p.setFont(font(16, true));
        p.drawText(QRect(86, 102, 478 - 20, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("12 / 1000"));
        QFont bf(font(14, true));
        p.setFont(bf);
        p.setPen(Qt::white);
        const char* cap[] = {"Delete", "Get Number", "Call", "Forward", "Reply"};
        for (int i = 0; i < 5; ++i)
            p.drawText(QRect(86 + 386 - 96 * i, 102 + 24 + 362, 88, 20), Qt::AlignCenter, QString::fromUtf8(cap[i]));
    }
    main.save(QString::fromStdString(dir + "/mockup_main_sms.png"));

    // call page
    QImage call(564, 411, QImage::Format_RGB32);
    call.fill(rgb(kPageGrey));
    blit(call, "call_logo.bmp", 41, 10);
    blit(call, "call_screen.bmp", 41, 47);
    blit(call, "call_keypad.bmp", 352, 47);
    blit(call, "call_dial.bmp", 368, 62);
    blit(call, "call_hangup.bmp", 459, 62, 1);
    blit(call, "call_clear.bmp", 368, 101);
    blit(call, "call_mute.bmp", 424, 101);
    blit(call, "call_book.bmp", 480, 101);
    const char* keys[] = {"key_1.bmp", "key_2.bmp", "key_3.bmp", "key_4.bmp", "key_5.bmp", "key_6.bmp",
                          "key_7.bmp", "key_8.bmp", "key_9.bmp", "key_star.bmp", "key_0.bmp", "key_hash.bmp"};
    const int ky[] = {134, 166, 199, 233};
    for (int i = 0; i < 12; ++i) blit(call, keys[i], 368 + 56 * (i % 3), ky[i / 3], i == 4 ? 2 : 0);
    blit(call, "call_speaker.bmp", 26, 306);
    blit(call, "call_vol_down.bmp", 63, 310);
    blit(call, "call_vol_channel.bmp", 89, 311);
    {
        // level 3 of 5: the active bitmap up to the level's pixel
        const Asset* act = findAsset("call_vol_active.bmp");
        const QImage a = picture(*act).convertToFormat(QImage::Format_RGB32);
        for (int j = 0; j < a.height(); ++j)
            for (int i = 0; i < a.width() * 3 / 5; ++i) call.setPixel(89 + i, 311 + j, a.pixel(i, j));
    }
    blit(call, "call_vol_up.bmp", 314, 310);
    {
        QPainter p(&call);
        p.setFont(font(22, false));
        p.setPen(Qt::black);
        p.drawText(QRect(41, 75, 285, 25), Qt::AlignCenter, QStringLiteral("12:45  18/12/2026"));
        p.setPen(Qt::white);
        p.drawText(QRect(95, 169, 200, 30), Qt::AlignLeft, QStringLiteral("Anna Smith"));
        p.setPen(Qt::black);
        p.setFont(font(28, false));
        p.drawText(QRect(95, 199, 200, 31), Qt::AlignLeft, QStringLiteral("0123456789"));
        p.setFont(font(22, false));
        p.drawText(QRect(41, 228, 228, 25), Qt::AlignRight, QStringLiteral("In call"));
    }
    call.save(QString::fromStdString(dir + "/mockup_call.png"));

    // contacts list and call log
    QImage book(564, 411, QImage::Format_RGB32);
    book.fill(Qt::white);
    blit(book, "contacts_head.bmp", 2, 0);
    const char* cbtn[] = {"contacts_btn_search.bmp", "contacts_btn_delete.bmp", "contacts_btn_call.bmp",
                          "contacts_btn_edit.bmp", "contacts_btn_new.bmp", "contacts_btn_sms.bmp"};
    for (int i = 0; i < 6; ++i) blit(book, cbtn[i], 2 + 487 - 96 * i, 24 + 362);
    book.save(QString::fromStdString(dir + "/mockup_contacts.png"));

    QImage log(564, 411, QImage::Format_RGB32);
    log.fill(Qt::white);
    blit(log, "calllog_left.bmp", 0, 0);
    blit(log, "calllog_head.bmp", 98, 0, 1);
    blit(log, "calllog_missed.bmp", 24, 7, 0);
    blit(log, "calllog_received.bmp", 24, 79, 3);
    blit(log, "calllog_dialled.bmp", 24, 151, 1);
    const char* lbtn[] = {"calllog_btn_delete.bmp", "calllog_btn_number.bmp", "calllog_btn_sms.bmp", "calllog_btn_call.bmp"};
    for (int i = 0; i < 4; ++i) blit(log, lbtn[i], 98 + 386 - 96 * i, 24 + 362);
    log.save(QString::fromStdString(dir + "/mockup_calllog.png"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gendata <program folder> [--preview <folder>]\n");
        return 2;
    }
    const std::string outDir = argv[1];
    std::string previewDir;
    if (argc >= 4 && std::string(argv[2]) == "--preview") previewDir = argv[3];

    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Build machines often have no runtime folder; give Qt a private one so it stays quiet.
    std::string runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        char templ[] = "/tmp/gendata-XXXXXX";
        if (mkdtemp(templ)) {
            runtimeDir = templ;
            qputenv("XDG_RUNTIME_DIR", runtimeDir.c_str());
        }
    }
    QGuiApplication app(argc, argv);

    int failures = 0;
    for (const Asset& a : kAssets) {
        const std::string path = outDir + "/" + a.file;
        std::vector<uint8_t> bytes;
        QImage preview;
        if (a.kind == Kind::Wave) {
            std::vector<double> s;
            if (a.style == Style::Dtmf) s = dtmf(a.label[0], a.width);
            else if (a.style == Style::Ring) s = ring(a.width);
            else s = messageTone(a.width);
            bytes = encodeWav(s);
        } else if (a.kind == Kind::Icon) {
            if (a.style == Style::AppIcon) {
                preview = appIcon(32);
                bytes = encodeIco({preview, appIcon(16)});
            } else {
                preview = rowIcon(a.glyph, a.width);
                bytes = encodeIco({preview});
            }
        } else {
            preview = picture(a);
            if (preview.width() != a.width || preview.height() != a.height) {
                std::fprintf(stderr, "gendata: %s drawn at the wrong size\n", a.file);
                ++failures;
                continue;
            }
            bytes = encodeBmp(preview);
        }
        if (!writeFile(path, bytes)) {
            std::fprintf(stderr, "gendata: cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        if (!previewDir.empty() && !preview.isNull()) {
            std::string png = previewDir + "/" + a.file + ".png";
            const QImage shown = a.kind == Kind::Icon ? preview.scaled(preview.size() * 4) : preview;
            shown.save(QString::fromStdString(png), "PNG");
        }
    }
    if (!previewDir.empty()) writeMockups(previewDir);
    if (!runtimeDir.empty()) std::filesystem::remove_all(runtimeDir);
    return failures == 0 ? 0 : 1;
}
