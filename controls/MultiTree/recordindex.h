#pragma once
// A hashed view of the host's recordset for the record trees: the rows of
// each path (or category) value, the first row of each ID and the IDs that
// appear as whole segments of some path, and for the columns a typed code is
// looked up in, a sorted view of their values. It is built on first use from
// the whole recordset and dropped whenever the recordset's rows or values
// change, so a tree of 100,000 records finds a level, a record, a
// descendant or a typed code without walking the recordset each time.

#include "foldedkey.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <functional>
#include <optional>

class Recordset;
class Variant;

class RecordIndex : public QObject
{
    Q_OBJECT
public:
    explicit RecordIndex(QObject *parent = nullptr) : QObject(parent) {}

    // Watches rs; paths are read from pathCol, IDs from idCol. With
    // segments the path pieces of every row are kept as well.
    void bind(Recordset *rs, int pathCol, int idCol, bool segments);
    void drop();

    // Builds the index of rs for these columns at once, on the calling
    // thread (a job's worker, before it hands rs to the painting thread):
    // the first RecordIndex bound to rs with the same columns takes it
    // instead of building it on first use. A change of the rows before
    // then drops it, as it drops any index.
    static void prepare(Recordset &rs, int pathCol, int idCol, bool segments);

    // Rows (0-based, unfiltered) whose trimmed path equals path, ignoring case.
    QVector<int> rowsWithPath(const QString &path);
    // Rows whose path is keyPath or lies below it, by whole segments.
    QVector<int> rowsAtOrBelow(const QString &keyPath);
    // The first row of an ID (trimmed, ignoring case); -1 when none.
    int rowOfId(const QString &id);
    // Some row's path has the ID as a whole segment.
    bool isSegment(const QString &id);

    // Puts the recordset on the first record of the ID, as a search from
    // the first record does; past the last record when there is none.
    bool locate(const QString &id);
    // The row the recordset is on, or -1.
    int currentRow() const;

    // The first row whose column col1 (then col2, when not -1) equals or
    // begins with item, then begins with ever shorter beginnings of item,
    // all without regard to case and with every character literal. Each
    // try is a search in the column's sorted view.
    int matchTypedCode(const QString &item, int col1, int col2);

    // The course of a tree's setPath: finds the record of a typed code in
    // the columns named name1 and name2 (matchTypedCode) and hands its row
    // to select, which chooses its node; with no match, or when the
    // recordset is left past its end, it goes back on the record it was on.
    void followTypedCode(const QString &item, const QString &name1, const QString &name2,
                         const std::function<void(int row)> &select);

    QString trimmedAt(int row, int col) const;

private:
    // The rows of a column ordered by their case-folded text (ties by row),
    // and a tree of the smallest row of each range of that order, so the
    // first row of a value or of a beginning is two binary searches and one
    // range query.
    struct SortedColumn
    {
        QVector<QString> keys;
        QVector<int> rows;
        QVector<int> smallest; // 2n nodes; leaf i at n + i
        // The first row whose folded text equals key, or begins with it.
        int first(const QString &key, bool whole) const;
    };
    using Key = FoldedKey;
    struct Data
    {
        QHash<Key, QVector<int>> byPath;
        QHash<Key, int> rowById;
        QSet<QString> segments;
        QHash<int, SortedColumn> sorted;
    };
    Data &data();
    static Data build(const Recordset &rs, int pathCol, int idCol, bool segments);
    const SortedColumn &sortedColumn(int col);
    class Prepared;

    QPointer<Recordset> m_rs;
    int m_pathCol = -1;
    int m_idCol = -1;
    bool m_withSegments = false;
    std::optional<Data> m_data;
};
