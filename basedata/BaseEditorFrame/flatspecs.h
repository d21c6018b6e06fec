/*
 * Builds the complete EditorSpec of a two-column code list from a few words, labels and sizes. A
 * member fills a FlatWords and passes it to flatSpec(), which sets the rules the lists share.
 */
#pragma once
// The common shape of the flat code lists: code box 1, name box 2, unique
// both, Change may rename both; members fill in their words.

#include "editorspec.h"

struct FlatWords
{
    QString progId, formName, caption, table, code, name, codeLabel, nameLabel, tip;
    QString duplicateCode, duplicateName;
    QStringList headers;
    QList<int> widths;
    QString printTitle, printAll;
    QStringList printCaptions;
    // Heights are in twips; nameLength limits the characters of the name box.
    int folded = 2880, expanded = 4560, nameLength = 25;
};

inline EditorSpec flatSpec(const FlatWords &w)
{
    const QString illegal = QStringLiteral("非法操作");
    EditorSpec s;
    s.progId = w.progId;
    s.formName = w.formName;
    s.caption = w.caption;
    s.widthTwips = 6000;
    s.collapsedHeightTwips = w.folded;
    s.expandedHeightTwips = w.expanded;
    s.table = w.table;
    s.listColumns = w.code + QStringLiteral(", ") + w.name;
    s.orderBy = w.code;
    s.locateTip = w.tip;
    s.answerColumns = {w.code, w.name};
    // The code itself is the identity, so no separate row id is made at add.
    s.hasRowId = false;
    s.boxes = {{w.code, w.codeLabel, 10, BoxChars::Full, BoxChars::Full, BoxKind::Text},
               {w.name, w.nameLabel, w.nameLength, BoxChars::Full, BoxChars::Full, BoxKind::Text}};
    // The message is empty, so a blank code or name ends the command silently.
    s.required = {{{1, 2}, {}}};
    s.changeSteps = {EditorStep::Required, EditorStep::HeldTwice, EditorStep::Duplicates};
    s.unique = {{1, {w.duplicateCode, illegal, 0, 1}, false}, {2, {w.duplicateName, illegal, 0, 2}, false}};
    // Indexes into unique count from 0, unlike its box numbers: {1, 0} tests the name before the
    // code.
    s.heldTwice = {1, 0};
    s.heldTwiceWhen = w.name;
    s.changeUnique = {1, 0};
    s.gridHeaders = w.headers;
    s.gridWidths = w.widths;
    s.printKey = w.caption;
    s.printTitle = w.printTitle;
    s.printIndexCaption = QStringLiteral("索引编号：");
    s.printAllWord = w.printAll;
    s.printColumns = {w.code.toLower(), w.name.toLower()};
    s.printCaptions = w.printCaptions;
    return s;
}
