#pragma once
// The common shape of the account subtrees: code box 1 and name box 2 over
// BaseHjkm, both unique in the whole chart; members fill in their words.

#include "editorspec.h"

struct AccountWords
{
    QString progId, formName, caption;
    QString top;                // the top account's name
    QStringList categories;     // its children shown as the tree's top items
    bool cash = false;          // payment methods: the "现金" accounts beside them
    QString answerWhen = QStringLiteral("KmBm");
    QString codeLabel, nameLabel;
    QString duplicateName, duplicateNameChange;
    QString printKey, printTitle, printAll;
    QStringList printCaptions;
};

inline EditorSpec accountSpec(const AccountWords &w)
{
    const QString illegal = QStringLiteral("非法操作");
    EditorSpec s;
    s.progId = w.progId;
    s.formName = w.formName;
    s.caption = w.caption;
    s.widthTwips = 6300;
    s.collapsedHeightTwips = 3150;
    s.expandedHeightTwips = 4725;
    s.topTwips = 600;
    s.table = QStringLiteral("BaseHjkm");
    s.listColumns = QStringLiteral("MyID, KmBm, Kmmc, Kmzl, Ykzj, HjPower, kmjm");
    s.idColumn = QStringLiteral("MyID");
    s.locateColumn = QStringLiteral("Kmbm");
    s.locateTip = QStringLiteral("录入编码可实现记录快速定位");
    s.netWord = QStringLiteral("BaseHjkm");
    s.boxes = {{QStringLiteral("KmBm"), w.codeLabel, 10, BoxChars::Full, BoxChars::Full, BoxKind::Text},
               {QStringLiteral("Kmmc"), w.nameLabel, 25, BoxChars::Full, BoxChars::Full, BoxKind::Text}};
    // Empty boxes and rights are the family's own check (memberCheck).
    s.addSteps = {EditorStep::Member, EditorStep::Duplicates};
    s.changeSteps = {EditorStep::Member, EditorStep::HeldTwice, EditorStep::Duplicates};
    s.unique = {{1, {QStringLiteral("编码不能重复！"), illegal, 0, 1}, false},
                {2, {w.duplicateName, illegal, 0, 2}, false}};
    s.uniqueChangeTexts = {QString(), w.duplicateNameChange};
    s.heldTwice = {1, 0};
    s.heldTwiceWhen = QStringLiteral("Kmmc");
    s.changeUnique = {1, 0};
    s.account.top = w.top;
    s.account.categories = w.categories;
    s.account.cash = w.cash;
    s.account.answerWhen = w.answerWhen;
    s.printKey = w.printKey;
    s.printTitle = w.printTitle;
    s.printIndexCaption = QStringLiteral("索引编号：");
    s.printAllWord = w.printAll;
    s.printColumns = {QStringLiteral("kmbm"), QStringLiteral("kmmc")};
    s.printCaptions = w.printCaptions;
    return s;
}
