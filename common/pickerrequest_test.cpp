#include "common/pickerrequest.h"
#include "core/PlumeMemory/clsmemory.h"
#include "core/PlumeMemory/hubform.h"
#include "core/PlumeMemory/hublabels.h"
#include "platform/windowhandles.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Heard
{
    QString label;
    Variant one, two, three;
};

} // namespace

// The caller's side on the real hub: what ask() says, which answers reach
// the handler, and that the field is filled inside the picker's Say.
TEST(PickerRequest, AsksAndTakesOnlyItsOwnAnswers)
{
    QWidget form;
    HubFormLink link(&form, false);
    PickerRequest pick(&link);
    const qint32 me = WindowHandles::handleOf(&form);

    clsMemory editor; // the picker's and the launcher's side
    QList<Heard> heard;
    QObject::connect(&editor, &clsMemory::Message, [&](const QString &l, const Variant &a, const Variant &b,
                                                       const Variant &c) { heard.append({l, a, b, c}); });

    QString partner, code, licence;
    QVariant asker;
    int answers = 0;
    pick.on(QStringLiteral("dw"), [&](const PickerAnswer &a) {
        code = a.field(0);
        partner = a.field(1);
        licence = a.field(2);
        asker = a.context;
        ++answers;
    });
    QStringList goods;
    pick.on(QStringLiteral("hp"), [&](const PickerAnswer &a) { goods = a.fields; });

    ASSERT_TRUE(pick.ask(QString::fromLatin1(Pickers::Partner), QStringLiteral("dw"), 7));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].label, QStringLiteral("Call"));
    EXPECT_EQ(heard[0].one, Variant(int(me)));
    EXPECT_EQ(heard[0].two, Variant(QStringLiteral("PlumeBaseDw.clsBaseDw")));
    EXPECT_EQ(heard[0].three, Variant(QStringLiteral("dw")));

    // Addressed elsewhere, another tag, another label: ignored.
    editor.Say(QStringLiteral("Select"), int(me) + 1, QStringLiteral("dw"), QStringLiteral("x~y~z"));
    editor.Say(QStringLiteral("Select"), int(me), QStringLiteral("zy"), QStringLiteral("x~y"));
    editor.Say(QStringLiteral("Select"), int(me), QStringLiteral("DW"), QStringLiteral("x~y~z"));
    editor.Say(QStringLiteral("Active"), int(me), QStringLiteral("dw"), QStringLiteral("x~y~z"));
    EXPECT_EQ(answers, 0);

    // The answer of a partner without a licence: two tildes, three fields.
    editor.Say(QStringLiteral("select"), int(me), QStringLiteral("dw"), QStringLiteral("001~批发商~"));
    EXPECT_EQ(answers, 1); // filled before the editor's Say returned
    EXPECT_EQ(code, QStringLiteral("001"));
    EXPECT_EQ(partner, QStringLiteral("批发商"));
    EXPECT_EQ(licence, QString());
    EXPECT_EQ(asker, QVariant(7));

    // A tag with parts is answered with its first part.
    pick.ask(QString::fromLatin1(Pickers::Goods), QStringLiteral(" hp ~checkbox~阿莫"));
    EXPECT_EQ(PickerRequest::answerTagOf(QStringLiteral(" hp ~checkbox~阿莫")), QStringLiteral("hp"));
    editor.Say(QStringLiteral("Select"), int(me), QStringLiteral("hp"), QStringLiteral("a~b~c"));
    EXPECT_EQ(goods, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // A closed form hears nothing more.
    link.unload();
    EXPECT_FALSE(pick.ask(QString::fromLatin1(Pickers::Partner), QStringLiteral("dw")));
    editor.Say(QStringLiteral("Select"), int(me), QStringLiteral("dw"), QStringLiteral("002~散客~"));
    EXPECT_EQ(answers, 1);
}
