// The parts of the menu control that need no window: shortcut texts and key
// codes, the menu model's keys, identifiers and positions, picture bytes and
// the image collection.

#include "images.h"
#include "menudefs.h"
#include "menuerror.h"
#include "menus.h"
#include "picture.h"

#include "platform/messagebox.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace TMenuEx;

TEST(Shortcuts, TextsFollowTheKeyTable)
{
    // Each value is a modifier byte above a key byte: 0x47B is 4 (Alt) and 0x7B (F12), and 0x70D
    // has all three modifiers, whose names come in the order Ctrl, Shift, Alt.
    const struct {
        int value;
        const char *text;
    } cases[] = {
        {0, ""},
        {Mu_Ctrl_P, "\tCtrl+P"},
        {Mu_CtrlShift_A, "\tCtrl+Shift+A"},
        {Mu_Shift_F1, "\tShift+F1"},
        {Mu_Key_F12, "\tF12"},
        {0x47B, "\tAlt+F12"},
        {0x70D, "\tCtrl+Shift+Alt+Enter"},
        {0x220, "\tCtrl+[□]"},
        {0x221, "\tCtrl+[PAGE UP]"},
        {0x225, "\tCtrl+[←]"},
        {0x22A, "\tCtrl+[PRINT SCREEN]"},
        {0x22E, "\tCtrl+DEL"},
        {0x260, "\tCtrl+Numpad0"},
        {0x26B, "\tCtrl+Numpad{+}"},
        {0x26C, "\tCtrl+Numpad{ENTER}"},
        {0x27F, "\tCtrl+F16"},
        {0x290, "\tCtrl+NUM LOCK"},
        {0x2BA, "\tCtrl+;"},
        {0x2DE, "\tCtrl+'"},
        {0x21B, "\tCtrl+ESC"},
        {0x208, "\tCtrl+BackSpace"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeShortcut(c.value).Text, QString::fromUtf8(c.text)) << c.value;
    EXPECT_EQ(Mu_Ctrl_0, 0x230);
    EXPECT_EQ(Mu_Ctrl_Z, 0x25A);
    EXPECT_EQ(Mu_CtrlShift_9, 0x339);
    EXPECT_EQ(Mu_CtrlShift_F12, 0x37B);
    EXPECT_EQ(Mu_Ctrl_F1, 0x270);
    // The high byte 9 tells limiting from masking: limited it becomes 7, while 9 & 7 would be 1.
    const ShortcutInfo info = decodeShortcut(0x950);
    EXPECT_EQ(info.Shift, 7); // the modifier byte is limited to 7
    EXPECT_EQ(info.KeyCode, 0x50);
}

TEST(Shortcuts, MnemonicsAreTheLetterAfterTheFirstAmpersand)
{
    EXPECT_EQ(mnemonicOf(QStringLiteral("&File")), QStringLiteral("F"));
    EXPECT_EQ(mnemonicOf(QStringLiteral("sa&ve")), QStringLiteral("V"));
    EXPECT_EQ(mnemonicOf(QStringLiteral("plain")), QString());
    // Nothing follows this ampersand, so the result is empty, as it is for a text without one.
    EXPECT_EQ(mnemonicOf(QStringLiteral("end&")), QString());
}

// ---------------------------------------------------------------------------
// The model without menus

TEST(MenuModel, IdentifiersKeysAndPositions)
{
    // Stands in for the user so that message boxes can be counted; the count must still be 0 after
    // the look-ups below, the one for position 9 included.
    ScriptedAnswerer answers;
    Menus menus;
    // Index 0 makes this key part of an indexed name, while the -1 given to the next two leaves
    // their keys plain.
    Menu *a = menus.Add(0, 0, Mu_Normal, QStringLiteral("A"), 0, QStringLiteral("a"));
    Menu *b = menus.Add(0, 0, Mu_Normal, QStringLiteral("B"), -1, QStringLiteral("b"));
    Menu *c = menus.Add(0, 0, Mu_Normal, QStringLiteral("C") + QChar(0) + QStringLiteral("tail"), -1,
                        QStringLiteral("c"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->MenuID(), 1);
    EXPECT_EQ(a->commandId(), 16385);
    EXPECT_EQ(c->commandId(), 16387);
    EXPECT_EQ(c->Key(), QStringLiteral("C")); // cut before the character 0
    // Key A with index 0 is stored as A, a character 0 and 0.
    EXPECT_EQ(menus.Item(QStringLiteral("A"), 0), a);
    EXPECT_EQ(menus.find(QString(QStringLiteral("A")) + QChar(0) + QStringLiteral("0")), a);
    EXPECT_EQ(menus.Item(QStringLiteral("b")), b); // keys ignore case
    EXPECT_EQ(menus.Item(2), b);
    EXPECT_EQ(menus.Item(QStringLiteral("3")), c); // numeric text is a position
    EXPECT_EQ(menus.Item(9), nullptr);
    EXPECT_EQ(answers.count(), 0);

    menus.Remove(QStringLiteral("B"));
    EXPECT_EQ(menus.Count(), 2);
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(c->Index(), 2);
    // The identifier of the removed item must no longer lead to a menu.
    EXPECT_EQ(menus.byCommand(16386), nullptr);
    // Caught by hand rather than with EXPECT_THROW because the error number matters too: 5 is the
    // one for an invalid argument.
    try {
        menus.Remove(QStringLiteral("nothing"));
        FAIL() << "an unknown key is raised";
    } catch (const MenuError &e) {
        EXPECT_EQ(e.Number, 5);
    }
    EXPECT_THROW(menus.Remove(7), MenuError);

    // Clear also restarts the identifiers, so the next item gets 16385 again.
    menus.Clear();
    Menu *again = menus.Add(0, 0, Mu_Normal, QString(), -1, QStringLiteral("again"));
    EXPECT_EQ(again->commandId(), 16385);
    EXPECT_EQ(again->Index(), 1);
}

TEST(MenuModel, RefusedKeysShowTheirMessage)
{
    ScriptedAnswerer answers;
    Menus menus;
    EXPECT_EQ(menus.Add(0, 0, Mu_Normal, QStringLiteral("12")), nullptr);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("无效的关键字！"));
    EXPECT_EQ(answers.last().title, QStringLiteral("错误"));
    EXPECT_EQ(answers.last().style, MsgStyle::Critical);
    ASSERT_TRUE(menus.Add(0, 0, Mu_Normal, QStringLiteral("k"), 2));
    // The key differs from the one before only in case and has the same index, so it counts as a
    // duplicate.
    EXPECT_EQ(menus.Add(0, 0, Mu_Normal, QStringLiteral("K"), 2), nullptr);
    EXPECT_EQ(answers.last().prompt, CollectionError::duplicateKey().Description);
    EXPECT_EQ(menus.Count(), 1);
    EXPECT_EQ(menus.Item(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(answers.last().title, QStringLiteral("错误"));
    // One message each for the numeric key, the duplicate and the missing key. Unlike a position
    // out of range, an unknown key is reported to the user.
    EXPECT_EQ(answers.count(), 3);
    // A second item with the same identifier counter: none was used up.
    EXPECT_EQ(menus.Add(0)->commandId(), 16386);
}

TEST(MenuModel, StylesSetWhatTheyForce)
{
    Menus menus;
    Menu *swatch = menus.Add(0, 0, Mu_Color, QString(), -1, Variant(), 0, 0, Mu_Ctrl_S, QString(), true, true, 0,
                             false);
    EXPECT_TRUE(swatch->OwnerDraw());
    EXPECT_EQ(swatch->Data().toInt64(), 0);
    EXPECT_EQ(swatch->Shortcut(), Mu_Ctrl_S);
    // The leading number of the text is taken and rounded, 255.6 to 256, and the rest is ignored.
    swatch->setData(QStringLiteral("255.6 red"));
    EXPECT_EQ(swatch->Data().toInt64(), 256);
    Menu *head = menus.Add(0, 0, MU_Head, QString(), -1, QStringLiteral("t"), 0, 0, Mu_Ctrl_T, QString(), true);
    EXPECT_FALSE(head->Value());
    EXPECT_EQ(head->Shortcut(), 0);
    // A title bar takes no shortcut, neither from Add above nor through the setter.
    head->setShortcut(Mu_Ctrl_T);
    EXPECT_EQ(head->Shortcut(), 0);
    Menu *bar = menus.Add(0, 0, Mu_MenuBar, QString(), -1, QStringLiteral("bar"));
    bar->setDefault(true);
    EXPECT_FALSE(bar->Default());
}

// ---------------------------------------------------------------------------
// Picture bytes

namespace {

QImage solid(int w, int h, QRgb c)
{
    // The format has an alpha channel because the tests later set single pixels transparent; a
    // colour from qRgb fills the image opaque.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST(PictureBytes, IconSizesAndLayout)
{
    QByteArray bytes;
    // A row has 3 * 16 + 3 = 51 colour bytes and 4 mask bytes, so the total is 5 + 16 * (51 + 4) =
    // 885.
    EXPECT_EQ(PictureBytes::write(Picture::icon(solid(16, 16, qRgb(1, 2, 3))), bytes, 0), 885);
    EXPECT_EQ(bytes.size(), 885);
    // Written behind the first picture, yet the result is this picture's own length: 5 + 32 * (99
    // + 8) = 3429. The offset is not part of it.
    EXPECT_EQ(PictureBytes::write(Picture::icon(solid(32, 32, qRgb(1, 2, 3))), bytes, 885), 3429);
    EXPECT_EQ(bytes.size(), 885 + 3429);
    EXPECT_EQ(bytes.at(0), 3);
    // The header of 5 bytes is the type, then width and height as 16-bit little-endian numbers at
    // offsets 1 and 3.
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 1), 16);
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 885 + 3), 32);
    // B = (W + 7) / 8 rounded half to even: 29 gives 4.5 -> 4, so M = 4.
    EXPECT_EQ(PictureBytes::length(3, 29, 1), 5 + 90 + 4);
    // Here (33 + 7) / 8 is exactly 5, which no longer fits in 4 bytes, so M goes up to 8.
    EXPECT_EQ(PictureBytes::length(3, 33, 1), 5 + 102 + 8);
    // For a bitmap the mask block is as large as the colour block, 51 bytes for each of the 16
    // rows.
    EXPECT_EQ(PictureBytes::length(1, 16, 16), 5 + 2 * 51 * 16);

    // A 3 x 2 icon: rows bottom first, padded to 12 bytes in a block of
    // S = 12 per row; mask rows of 4 bytes, 1 = transparent.
    QImage img = solid(3, 2, qRgb(10, 20, 30));
    img.setPixel(0, 1, qRgb(40, 50, 60)); // bottom-left
    img.setPixel(2, 0, qRgba(0, 0, 0, 0)); // top-right transparent
    QByteArray one;
    ASSERT_EQ(PictureBytes::write(Picture::icon(img), one, 0), 5 + 12 * 2 + 4 * 2);
    const auto *c = reinterpret_cast<const uchar *>(one.constData() + 5);
    EXPECT_EQ(c[0], 60); // blue, green, red of the bottom-left pixel
    EXPECT_EQ(c[1], 50);
    EXPECT_EQ(c[2], 40);
    EXPECT_EQ(c[9], 0); // padding
    // The top row is stored second, at offset 12, and its third pixel starts 6 bytes into it.
    EXPECT_EQ(c[12 + 6], 0); // the transparent pixel's colour
    const auto *m = c + 24;
    EXPECT_EQ(m[0], 0x00);
    // The leftmost pixel is the highest bit, so the third one is 0x80 >> 2 = 0x20.
    EXPECT_EQ(m[4], 0x20); // top row: third pixel transparent

    Picture back;
    ASSERT_EQ(PictureBytes::read(one, 0, &back), one.size());
    EXPECT_EQ(back.type(), Picture::Icon);
    EXPECT_EQ(back.image().pixel(0, 1), qRgb(40, 50, 60));
    EXPECT_EQ(qAlpha(back.image().pixel(2, 0)), 0);
    // Equality holds because the transparent pixel was already colour 0; writing clears the colour
    // under transparent pixels.
    EXPECT_EQ(back, Picture::icon(img));
}

TEST(PictureBytes, BitmapsBecomeIconsWithTheirTransparentColour)
{
    // A magenta square with a green bar of 8 pixels (x 4 to 11) in row 8; the bottom-left pixel
    // makes magenta the transparent colour.
    QImage img = solid(16, 16, qRgb(255, 0, 255));
    for (int x = 4; x < 12; ++x)
        img.setPixel(x, 8, qRgb(0, 128, 0));
    const Picture bitmap = Picture::bitmap(img);
    QByteArray bytes;
    ASSERT_EQ(PictureBytes::write(bitmap, bytes, 0), 5 + 2 * 51 * 16);
    EXPECT_EQ(bytes.at(0), 1);
    const auto *mask = reinterpret_cast<const uchar *>(bytes.constData() + 5 + 51 * 16);
    EXPECT_EQ(mask[0], 255); // bottom-left pixel, magenta: transparent
    // Mask rows are packed at 3 * 16 = 48 bytes, without the 3 spare bytes counted in the block
    // size, so 768 of the 816 bytes are used.
    EXPECT_EQ(mask[48], 255); // rows follow each other: the second row's first pixel
    EXPECT_EQ(mask[51 * 16 - 1], 0); // the rest of the block stays zero
    const auto *colour = reinterpret_cast<const uchar *>(bytes.constData() + 5);
    // As with icons, the colour stored for a transparent pixel is black.
    EXPECT_EQ(colour[0] | colour[1] | colour[2], 0);

    const Picture icon = PictureBytes::bitmapToIcon(bitmap);
    ASSERT_EQ(icon.type(), Picture::Icon);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(qAlpha(icon.image().pixel(x, y)), y == 8 && x >= 4 && x < 12 ? 255 : 0) << x << "," << y;
    // A given colour instead of the bottom-left pixel's.
    const Picture green = PictureBytes::bitmapToIcon(bitmap, 0x008000);
    // With green given, the roles swap: the magenta ground turns opaque and the bar transparent.
    EXPECT_EQ(qAlpha(green.image().pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(green.image().pixel(5, 8)), 0);
}

TEST(PictureBytes, DamagedBytesAreRefused)
{
    QByteArray bytes;
    PictureBytes::write(Picture::icon(solid(16, 16, qRgb(1, 1, 1))), bytes, 0);
    Picture p;
    EXPECT_EQ(PictureBytes::read(bytes.left(884), 0, &p), -1); // runs past the end
    EXPECT_TRUE(p.isNull());
    QByteArray unknown = bytes;
    // The type byte is 3 for an icon and 1 for a bitmap in these tests; 2 must be refused although
    // the rest of the bytes is intact.
    unknown[0] = 2;
    EXPECT_EQ(PictureBytes::read(unknown, 0, &p), -1);
    EXPECT_EQ(PictureBytes::read(bytes, 884, &p), -1); // not even a header
    QByteArray missing;
    // A null picture is written as a bare header of 5 bytes. Reading it gives 5 and a null
    // picture, so a missing picture can be told from damaged bytes, which give -1.
    EXPECT_EQ(PictureBytes::write(Picture(), missing, 0), 5);
    EXPECT_EQ(PictureBytes::read(missing, 0, &p), 5);
    EXPECT_TRUE(p.isNull());
}

TEST(PictureBytes, AnimatedCursorFramesComeFromTheFrameList)
{
    auto ico = [](QRgb c) {
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        solid(8, 8, c).save(&b, "ICO");
        return out;
    };
    // Builds a RIFF chunk: a four-character id, the data size as a 32-bit little-endian number,
    // then the data. Data of odd length gets a padding byte that the size leaves out, so the next
    // chunk starts at an even offset.
    auto chunk = [](const QByteArray &id, const QByteArray &data) {
        QByteArray out = id;
        char size[4];
        qToLittleEndian<quint32>(quint32(data.size()), size);
        out.append(size, 4).append(data);
        if (data.size() & 1)
            out.append('\0');
        return out;
    };
    const QByteArray frames = QByteArray("fram") + chunk("icon", ico(qRgb(255, 0, 0))) + chunk("icon", ico(qRgb(0, 0, 255)));
    // The header chunk is all zeros and so announces no frames; the two images can only be found
    // by walking the LIST chunk.
    const QByteArray body = QByteArray("ACON") + chunk("anih", QByteArray(36, '\0')) + chunk("LIST", frames);
    const QByteArray riff = chunk("RIFF", body);
    const QList<QImage> images = PictureFiles::aniFramesFromBytes(riff);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images.at(0).pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(images.at(1).pixel(1, 1), qRgb(0, 0, 255));
    // 40 bytes end inside the header chunk: 12 for RIFF and ACON, 8 for the chunk's id and size,
    // and 20 of its 36 data bytes. The frame list is never reached.
    EXPECT_TRUE(PictureFiles::aniFramesFromBytes(riff.left(40)).isEmpty());
}

// ---------------------------------------------------------------------------
// Images

TEST(Images, AddPlacesRefusesAndMeasures)
{
    ScriptedAnswerer answers;
    Images images;
    EXPECT_EQ(images.Add(0, QStringLiteral("none"), Picture()), nullptr);
    Image *a = images.Add(0, QStringLiteral("a"), Picture::icon(solid(16, 16, qRgb(1, 1, 1))));
    // Position 7 is beyond the single image there, so this one is appended; position 1 on the next
    // line goes in front of both.
    Image *b = images.Add(7, QStringLiteral("b"), Picture::icon(solid(32, 24, qRgb(1, 1, 1))));
    Image *first = images.Add(1, QStringLiteral("first"), Picture::icon(solid(20, 20, qRgb(1, 1, 1))));
    ASSERT_TRUE(a && b && first);
    EXPECT_EQ(first->Index(), 1);
    EXPECT_EQ(a->Index(), 2);
    EXPECT_EQ(b->Index(), 3);
    EXPECT_EQ(images.WidthMin(), 16);
    EXPECT_EQ(images.WidthMax(), 32);
    EXPECT_EQ(images.HeightMin(), 16);
    EXPECT_EQ(images.HeightMax(), 24);
    EXPECT_EQ(a->picture().Width(), 423); // HIMETRIC; 423 / 26.45 rounds to 16
    EXPECT_EQ(a->Width(), 16);
    EXPECT_EQ(images.Item(QStringLiteral("B")), b);
    // A position outside the collection gives nullptr, while an unknown key throws.
    EXPECT_EQ(images.Item(4), nullptr);
    EXPECT_THROW(images.Item(QStringLiteral("zz")), MenuError);

    // The key is checked before the picture is stored, so neither this call nor the one with the
    // duplicate key adds an image.
    EXPECT_EQ(images.Add(0, QStringLiteral("5"), Picture::icon(solid(16, 16, 0))), nullptr);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("无效的关键字！"));
    EXPECT_EQ(answers.last().title, QStringLiteral("工具箱"));
    EXPECT_EQ(images.Add(0, QStringLiteral("A"), Picture::icon(solid(16, 16, 0))), nullptr);
    EXPECT_EQ(answers.last().prompt, QStringLiteral("集合中的关键字不唯一！"));
    EXPECT_EQ(answers.last().style, MsgStyle::Critical);

    images.Remove(QStringLiteral("first"));
    // Removing the first image moves the others up, and their indexes follow.
    EXPECT_EQ(a->Index(), 1);
    EXPECT_THROW(images.Remove(9), MenuError);
    // An empty collection measures 0 instead of reading a first image that is not there.
    EXPECT_EQ(Images().WidthMin(), 0);
}
