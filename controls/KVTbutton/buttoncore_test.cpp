// Tests of the owner-drawn push button, in both of its libraries.
//
// Captions are measured with a fixed monospaced font: Noto Sans Mono CJK at
// 20 pixels gives every Latin letter 10 pixels (150 twips) and every Chinese
// character 20 pixels (300 twips).

#include "controls/KVTbutton/kvtbutton.h"
#include "controls/KVTniceButton/kvtnicebutton.h"

#include "platform/progid.h"
#include "testenv.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QFont fixedFont()
{
    QFont f(QStringLiteral("Noto Sans Mono CJK SC"));
    f.setPixelSize(20);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A host window with one button at (10, 10).
struct Host
{
    explicit Host(ButtonVariant v = ButtonVariant::Classic, QSize size = QSize(120, 40))
    {
        form.resize(300, 200);
        form.setFont(fixedFont());
        if (v == ButtonVariant::Classic)
            button = new KVTbutton::Button(&form);
        else
            button = new KVTniceButton::Button(&form);
        button->setObjectName(QStringLiteral("cmdOk"));
        button->setGeometry(QRect(QPoint(10, 10), size));
    }
    void show()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    QWidget form;
    ButtonCore *button = nullptr;
};

QString linesOf(const ButtonCore::Layout &l)
{
    QStringList out;
    for (const auto &p : l.pieces)
        out << (p.underlined ? QStringLiteral("_%1_").arg(p.text) : p.text);
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(KVTbutton, FixedFontMetrics)
{
    Host h;
    // Everything below relies on these measures.
    EXPECT_FLOAT_EQ(h.button->LetterWidth(), 150);
    EXPECT_GT(h.button->LetterHeight(), 0);
}

TEST(KVTbutton, AccessKeyFromCaption)
{
    const struct { const char *caption; const char *key; } cases[] = {
        {"关闭", ""},           // no "&"
        {"关闭&", ""},          // "&" at the end
        {"确定(&D)", "D"},
        {"a&b&c", "b"},         // only the first counts
        {"&&x", "&"},
    };
    Host h;
    for (const auto &c : cases) {
        h.button->setCaption(QString::fromUtf8(c.caption));
        EXPECT_EQ(h.button->accessKey(), QString::fromUtf8(c.key)) << c.caption;
    }
}

// With no picture and the picture style "full" the caption box is
// (LetterWidth/2, LetterHeight/4, W - LetterWidth, H - LetterHeight/2).
TEST(KVTbutton, CaptionWrapsCharacterByCharacter)
{
    const struct { const char *caption; int heightPx; const char *lines; bool fromTop; } cases[] = {
        // 8 letters (1200 twips) in a 540-twip box: three lines, the last centred
        {"ABCDEFGH", 200, "ABC|DEF|GH", false},
        // spaces do not break lines
        {"AB CD EF", 200, "AB |CD |EF", false},
        // lines higher than the box start at its top
        {"ABCDEFGH", 20, "ABC|DEF|GH", true},
        // an "&" in an early line underlines its letter there
        {"A&BCDEFGH", 200, "A|_B_|C|DEF|GH", false},
    };
    for (const auto &c : cases) {
        Host h(ButtonVariant::Classic, QSize(46, c.heightPx)); // W = 690 twips
        h.button->setStyle(BtnNoPicture);
        h.button->setPictureStyle(BtnPicFullCtrl);
        h.button->setCaption(QString::fromLatin1(c.caption));
        const auto l = h.button->currentLayout();
        const float LH = h.button->LetterHeight();
        ASSERT_FLOAT_EQ(l.captionBox.width(), 540) << c.caption;
        EXPECT_EQ(linesOf(l), QString::fromLatin1(c.lines)) << c.caption;

        const auto &first = l.pieces.first();
        const auto &last = l.pieces.last();
        EXPECT_FLOAT_EQ(first.x, 75) << c.caption;     // lines before the last start at the left
        EXPECT_FLOAT_EQ(last.x, 75 + 270 - 150) << c.caption; // the last line ("GH"/"EF") is centred
        EXPECT_FLOAT_EQ(last.y - first.y, 2 * LH) << c.caption;
        const float top = float(l.captionBox.top());
        if (c.fromTop)
            EXPECT_FLOAT_EQ(first.y, top) << c.caption;
        else
            EXPECT_FLOAT_EQ(first.y, top + float(l.captionBox.height()) / 2 - 3 * LH / 2) << c.caption;
    }
}

TEST(KVTbutton, OneLineCaptionWithAccessKey)
{
    Host h(ButtonVariant::Classic, QSize(200, 40));
    h.button->setStyle(BtnNoPicture);
    h.button->setPictureStyle(BtnPicFullCtrl);
    h.button->setCaption(QStringLiteral("确定(&D)"));
    auto l = h.button->currentLayout();
    ASSERT_EQ(linesOf(l), QStringLiteral("确定(|_D_|)"));
    // centred on the whole text ("&" included: 1200 twips), moved right by half a letter
    const float left = float(l.captionBox.left()), width = float(l.captionBox.width());
    EXPECT_FLOAT_EQ(l.pieces[0].x, left + width / 2 - 600 + 75);
    EXPECT_FLOAT_EQ(l.pieces[1].x, l.pieces[0].x + 750);
    EXPECT_EQ(h.button->accessKey(), QStringLiteral("D"));

    // "&" as the last character prints the text before it and nothing else
    h.button->setCaption(QStringLiteral("关闭&"));
    EXPECT_EQ(linesOf(h.button->currentLayout()), QStringLiteral("关闭"));
    // an empty caption prints nothing
    h.button->setCaption(QString());
    EXPECT_TRUE(h.button->currentLayout().pieces.isEmpty());
}

TEST(KVTbutton, AccessKeyRaisesClick)
{
    Host h;
    h.button->setCaption(QStringLiteral("确定(&D)"));
    h.show();
    QSignalSpy clicks(h.button, &ButtonCore::Click);
    QTest::keyClick(&h.form, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(h.button->hasFocus());
}

TEST(KVTbutton, AccessKeysBelongToTheirOwnForm)
{
    // Two work forms in the main window with the same access key: Alt+C
    // presses the button of the form that has the focus, and a disabled or
    // hidden button takes no key from an enabled one.
    QMdiArea area;
    area.resize(600, 400);
    QList<ButtonCore *> closes;
    QList<QWidget *> boxes;
    for (int i = 0; i < 2; ++i) {
        auto *form = new QWidget;
        auto *box = new QLineEdit(form);
        auto *close = new KVTbutton::Button(form);
        close->setGeometry(0, 40, 100, 30);
        close->setCaption(QStringLiteral("关闭(&C)"));
        auto *spare = new KVTbutton::Button(form);
        spare->setCaption(QStringLiteral("取消(&C)"));
        spare->setEnabled(false);
        area.addSubWindow(form)->show();
        closes << close;
        boxes << box;
    }
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    QSignalSpy first(closes[0], &ButtonCore::Click);
    QSignalSpy second(closes[1], &ButtonCore::Click);
    boxes[1]->setFocus();
    QTest::keyClick(boxes[1], Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(second.count(), 1);
    boxes[0]->setFocus();
    QTest::keyClick(boxes[0], Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(second.count(), 1);
}

TEST(KVTbutton, PictureBoxes)
{
    QPixmap tall(20, 60); // 300 x 900 twips
    tall.fill(Qt::red);
    Host h(ButtonVariant::Classic, QSize(120, 40));
    h.button->setPicture(tall);
    const float W = 1800, LW = h.button->LetterWidth(), LH = h.button->LetterHeight();

    // right, natural size: centred vertically on the caption box, overflowing it
    h.button->setPictureStyle(BtnPicAtRight);
    auto l = h.button->currentLayout();
    EXPECT_FLOAT_EQ(float(l.pictureBox.left()), W - LW / 2 - 300);
    EXPECT_FLOAT_EQ(float(l.pictureBox.height()), 900);
    EXPECT_FLOAT_EQ(float(l.pictureBox.center().y()), LH / 4 + (600 - LH / 2) / 2);

    // stretched: fills the height of the caption box
    h.button->setStretch(true);
    l = h.button->currentLayout();
    EXPECT_FLOAT_EQ(float(l.pictureBox.height()), 600 - LH / 2);

    // a style outside 0-4: natural size at the top-left corner, moved by the
    // press offset while pressed
    h.button->setStretch(false);
    h.button->setPictureStyle(7);
    EXPECT_EQ(h.button->currentLayout().pictureBox, QRectF(0, 0, 300, 900));
    h.show();
    QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(h.button->DrawState(), 2);
    EXPECT_EQ(h.button->currentLayout().pictureBox, QRectF(20, 20, 300, 900));

    // without the picture style the picture is not drawn
    h.button->setStyle(BtnNoPicture);
    EXPECT_FALSE(h.button->currentLayout().drawsPicture);
}

TEST(KVTbutton, ClickAndReleaseOutside)
{
    const struct { int appearance; int stateAfterOutside; } cases[] = {{Btn3d, 1}, {BtnFlat, 0}};
    for (const auto &c : cases) {
        Host h;
        h.button->setAppearance(c.appearance);
        h.show();
        QSignalSpy clicks(h.button, &ButtonCore::Click);
        QSignalSpy downs(h.button, &ButtonCore::MouseDown);
        QSignalSpy ups(h.button, &ButtonCore::MouseUp);

        QTest::mouseClick(h.button, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(downs.count(), 1);
        EXPECT_EQ(ups.count(), 1);
        EXPECT_EQ(h.button->DrawState(), 1);
        EXPECT_FLOAT_EQ(downs.first().at(2).toFloat(), 300); // X in twips
        EXPECT_EQ(downs.first().at(0).toInt(), 1);           // left button

        QTest::mousePress(h.button, Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(h.button->DrawState(), 2);
        QTest::mouseRelease(h.button, Qt::LeftButton, {}, QPoint(200, 20));
        EXPECT_EQ(clicks.count(), 1) << "appearance " << c.appearance;
        EXPECT_EQ(ups.count(), 1);
        EXPECT_EQ(h.button->DrawState(), c.stateAfterOutside) << "appearance " << c.appearance;
    }
}

TEST(KVTbutton, ClickEnableAndValue)
{
    Host h;
    // while the host builds its form the property can be set
    EXPECT_TRUE(h.button->setClickEnable(false));
    h.show();
    // at run time it cannot
    EXPECT_FALSE(h.button->setClickEnable(true));
    EXPECT_FALSE(h.button->ClickEnable());

    QSignalSpy clicks(h.button, &ButtonCore::Click);
    QSignalSpy downs(h.button, &ButtonCore::MouseDown);
    QTest::mouseClick(h.button, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(h.button, Qt::Key_Space);
    QTest::keyClick(h.button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(downs.count(), 0);

    h.button->setValue(false);
    EXPECT_EQ(clicks.count(), 0);
    h.button->setValue(true);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(KVTbutton, KeyboardPresses)
{
    Host h;
    h.show();
    h.button->setFocus();
    QSignalSpy clicks(h.button, &ButtonCore::Click);
    QTest::keyPress(h.button, Qt::Key_Space);
    EXPECT_EQ(h.button->DrawState(), 2);
    EXPECT_EQ(clicks.count(), 0);
    QTest::keyRelease(h.button, Qt::Key_Space);
    EXPECT_EQ(h.button->DrawState(), 1);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(h.button, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 2);
}

TEST(KVTbutton, DisabledButtonKeepsForeColorForLater)
{
    Host h;
    h.button->setCaption(QStringLiteral("AAAA"));
    h.show();
    h.button->setEnabled(false);
    EXPECT_EQ(h.button->captionColor(), QColor(224, 224, 224));
    QSignalSpy clicks(h.button, &ButtonCore::Click);
    QTest::mouseClick(h.button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks.count(), 0);

    // a colour set while disabled is applied once the button is enabled
    h.button->setForeColor(QColor(255, 0, 0));
    EXPECT_EQ(h.button->captionColor(), QColor(224, 224, 224));
    h.button->setEnabled(true);
    EXPECT_EQ(h.button->captionColor(), QColor(255, 0, 0));
    EXPECT_EQ(h.button->ForeColor(), QColor(255, 0, 0));

    // the painted face shows it
    const QImage face = h.button->grab().toImage();
    bool red = false;
    for (int y = 0; y < face.height() && !red; ++y)
        for (int x = 0; x < face.width() && !red; ++x)
            red = face.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST(KVTbutton, HoverRaisesOneMouseInAndOneMouseLeft)
{
    for (ButtonVariant v : {ButtonVariant::Classic, ButtonVariant::Nice}) {
        Host h(v);
        h.show();
        // past the later library's first look at the pointer
        ASSERT_TRUE(TestEnv::waitUntil([&] { return !h.button->firstLookPending(); }));
        QSignalSpy ins(h.button, &ButtonCore::MouseIn);
        QSignalSpy lefts(h.button, &ButtonCore::MouseLeft);
        QSignalSpy moves(h.button, &ButtonCore::MouseMove);
        QTest::mouseMove(&h.form, QPoint(30, 20));
        QTest::mouseMove(&h.form, QPoint(40, 25));
        EXPECT_EQ(ins.count(), 1);
        EXPECT_EQ(h.button->BorderStyle(), 1); // edges show while the pointer is over it
        EXPECT_GE(moves.count(), 1);
        QTest::mouseMove(&h.form, QPoint(250, 150));
        EXPECT_EQ(lefts.count(), 1);
        EXPECT_EQ(h.button->BorderStyle(), 0);
        EXPECT_TRUE(h.button->PointerOutside());
        QCoreApplication::processEvents();
        EXPECT_EQ(ins.count(), 1);
        EXPECT_EQ(lefts.count(), 1);
    }
}

TEST(KVTbutton, LaterLibraryReportsLeavingBeforeAnyEntry)
{
    const struct { ButtonVariant v; int lefts; } cases[] = {{ButtonVariant::Classic, 0}, {ButtonVariant::Nice, 1}};
    for (const auto &c : cases) {
        Host h(c.v);
        QSignalSpy lefts(h.button, &ButtonCore::MouseLeft);
        h.show();
        ASSERT_TRUE(TestEnv::waitUntil([&] { return !h.button->firstLookPending(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(lefts.count(), c.lefts);
    }
}

TEST(KVTbutton, BorderStyleOutlineAndFocusEdges)
{
    Host h;
    h.button->setBorderStyle(BtnBorder);
    EXPECT_TRUE(h.button->outlineVisible());
    EXPECT_EQ(h.button->BorderStyle(), 1);
    h.show();
    h.button->setFocus();
    EXPECT_EQ(h.button->BorderStyle(), 1);
    auto *other = new QWidget(&h.form);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    // the edges go with the focus, the outline stays
    EXPECT_EQ(h.button->BorderStyle(), 0);
    EXPECT_TRUE(h.button->outlineVisible());

    // the two libraries draw the outline in different system colours
    KVTniceButton::Button nice;
    EXPECT_NE(h.button->outlineColor(), nice.outlineColor());
}

TEST(KVTbutton, StoredProperties)
{
    Host h;
    EXPECT_TRUE(h.button->WriteProperties().isEmpty()) << "defaults are not written";
    h.button->setCaption(QStringLiteral("过帐(&G)"));
    h.button->setForeColor(QColor(0, 0, 255));
    h.button->setAppearance(BtnFlat);
    ASSERT_TRUE(h.button->setClickEnable(false));
    const auto stored = h.button->WriteProperties();
    QStringList keys;
    QVariantMap bag;
    for (const auto &kv : stored) {
        keys << kv.first;
        bag.insert(kv.first, kv.second);
    }
    EXPECT_EQ(keys.join(QLatin1Char(',')), QStringLiteral("Caption,Appearance,ForeColor,ClickEnable"));

    KVTbutton::Button copy(&h.form);
    copy.ReadProperties(bag);
    EXPECT_EQ(copy.Caption(), QStringLiteral("过帐(&G)"));
    EXPECT_EQ(copy.accessKey(), QStringLiteral("G"));
    EXPECT_EQ(copy.ForeColor(), QColor(0, 0, 255));
    EXPECT_EQ(copy.Appearance(), 0);
    EXPECT_EQ(copy.DrawState(), 0);
    EXPECT_FALSE(copy.ClickEnable());
}

TEST(KVTbutton, CreatedByProgId)
{
    registerKVTbutton();
    registerKVTniceButton();
    for (const char *id : {"kvtbutton.button", "KVTniceButton.Button"}) {
        std::unique_ptr<QObject> o(ProgIdRegistry::create(QString::fromLatin1(id)));
        auto *b = qobject_cast<ButtonCore *>(o.get());
        ASSERT_NE(b, nullptr) << id;
        // A new instance shows the name its host gives it, until a caption
        // is set.
        EXPECT_EQ(b->Caption(), QString()) << id;
        b->setObjectName(QStringLiteral("Command1"));
        EXPECT_EQ(b->Caption(), QStringLiteral("Command1")) << id;
        b->setObjectName(QStringLiteral("cmdOK"));
        EXPECT_EQ(b->Caption(), QStringLiteral("cmdOK")) << id;
        b->setCaption(QStringLiteral("确定(&D)"));
        b->setObjectName(QStringLiteral("cmdSave"));
        EXPECT_EQ(b->Caption(), QStringLiteral("确定(&D)")) << id;
    }
    // A button read from stored properties keeps its stored caption.
    KVTbutton::Button stored;
    stored.setObjectName(QStringLiteral("cmdIn"));
    stored.ReadProperties({{QStringLiteral("Caption"), QStringLiteral("添加(&A)")}});
    stored.setObjectName(QStringLiteral("cmdOut"));
    EXPECT_EQ(stored.Caption(), QStringLiteral("添加(&A)"));
}

// A small form with buttons of each kind, driven as a person would.
TEST(KVTbutton, DemoForm)
{
    QWidget form;
    form.setObjectName(QStringLiteral("frmDemo"));
    form.setFont(fixedFont());
    form.resize(420, 120);
    QPixmap icon(16, 16);
    icon.fill(QColor(0, 128, 0));
    auto *save = new KVTbutton::Button(&form);
    save->setObjectName(QStringLiteral("cmdSave"));
    save->setGeometry(10, 10, 120, 40);
    save->setCaption(QStringLiteral("过帐(&G)"));
    save->setPicture(icon);
    auto *close = new KVTbutton::Button(&form);
    close->setObjectName(QStringLiteral("CmdClose"));
    close->setGeometry(140, 10, 120, 40);
    close->setCaption(QStringLiteral("关闭(&C)"));
    close->setBackColor(QColor(0xFF, 0xFF, 0xE0));
    close->setBorderStyle(BtnBorder);
    auto *entry = new KVTniceButton::Button(&form);
    entry->setObjectName(QStringLiteral("cmdEntry"));
    entry->setGeometry(270, 10, 140, 100);
    entry->setFlat(true);
    entry->setPictureStyle(BtnPicAtTop);
    entry->setPicture(icon);
    entry->setCaption(QStringLiteral("进货单据录入窗口"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QStringList log;
    QObject::connect(save, &ButtonCore::Click, [&] { log << QStringLiteral("save"); close->setEnabled(false); });
    QObject::connect(close, &ButtonCore::Click, [&] { log << QStringLiteral("close"); });
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(close, Qt::LeftButton); // disabled by the first click
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(log.join(QLatin1Char(',')), QStringLiteral("save,save"));
    EXPECT_GE(entry->currentLayout().pieces.size(), 2); // wraps in its box

    if (qEnvironmentVariableIsSet("PLUME_DEMO_SHOT"))
        form.grab().save(qEnvironmentVariable("PLUME_DEMO_SHOT"));
}
