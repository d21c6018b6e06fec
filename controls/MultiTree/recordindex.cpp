#include "recordindex.h"

#include "platform/vbhelpers.h"
#include "core/PlumeSuperData/recordset.h"
#include "core/PlumeSuperData/textrule.h"

#include <QThreadPool>

#include <algorithm>
#include <future>
#include <memory>

namespace {
const QChar Bs = QLatin1Char('\\');
const QString PreparedName = QStringLiteral("RecordIndex::Prepared");

QString trimmed(const Recordset &rs, int row, int col)
{
    return vb::Trim(rs.textAt(row, col));
}

// A cell's text as the index keys it: blanks trimmed, folded by the text
// rule; the text itself, not a copy, where neither changes it.
QString foldedKey(const QString &text)
{
    if (!text.isEmpty() && (text.front() == QLatin1Char(' ') || text.back() == QLatin1Char(' ')))
        return TextRule::fold(vb::Trim(text));
    for (QChar c : text)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            return TextRule::fold(text);
    return text;
}
// Calls f at every change of the recordset's rows.
template <typename F>
void forEachChange(Recordset &rs, QObject *context, F f)
{
    QObject::connect(&rs, &Recordset::rowsReset, context, f);
    QObject::connect(&rs, &Recordset::rowInserted, context, f);
    QObject::connect(&rs, &Recordset::rowRemoved, context, f);
    QObject::connect(&rs, &Recordset::rowsChanged, context, f);
    QObject::connect(&rs, &Recordset::valueChanged, context, f);
}
} // namespace

// An index built ahead, kept as a child of its recordset (so it moves to
// the painting thread with it) until a RecordIndex binds the recordset.
class RecordIndex::Prepared : public QObject
{
public:
    Prepared(Recordset &rs, int pathCol, int idCol, bool segments)
        : QObject(&rs), pathCol(pathCol), idCol(idCol), segments(segments), data(build(rs, pathCol, idCol, segments))
    {
        setObjectName(PreparedName);
        forEachChange(rs, this, [this] { stale = true; });
    }
    int pathCol, idCol;
    bool segments;
    bool stale = false;
    Data data;
};

void RecordIndex::prepare(Recordset &rs, int pathCol, int idCol, bool segments)
{
    if (!rs.Filter().isNone())
        rs.clearFilter();
    delete rs.findChild<QObject *>(PreparedName, Qt::FindDirectChildrenOnly);
    new Prepared(rs, pathCol, idCol, segments);
}

void RecordIndex::bind(Recordset *rs, int pathCol, int idCol, bool segments)
{
    if (rs && rs == m_rs && pathCol == m_pathCol && idCol == m_idCol && segments == m_withSegments)
        return; // still valid: any change of the rows has dropped it
    if (m_rs)
        disconnect(m_rs, nullptr, this, nullptr);
    m_rs = rs;
    m_pathCol = pathCol;
    m_idCol = idCol;
    m_withSegments = segments;
    m_data.reset();
    if (rs) {
        forEachChange(*rs, this, [this] { drop(); });
        if (auto *p = static_cast<Prepared *>(rs->findChild<QObject *>(PreparedName, Qt::FindDirectChildrenOnly))) {
            if (!p->stale && p->pathCol == pathCol && p->idCol == idCol && p->segments == segments && rs->Filter().isNone())
                m_data = std::move(p->data);
            delete p;
        }
    }
}

void RecordIndex::drop()
{
    if (!m_data)
        return;
    // An index of many rows takes tens of milliseconds to free (a value
    // changed by a save drops it on the painting thread): a pool thread
    // frees it.
    if (m_data->rowById.size() >= 10000) {
        auto old = std::make_shared<Data>(std::move(*m_data));
        QThreadPool::globalInstance()->start([old]() mutable { old.reset(); });
    }
    m_data.reset();
}

QString RecordIndex::trimmedAt(int row, int col) const
{
    return trimmed(*m_rs, row, col);
}

RecordIndex::Data &RecordIndex::data()
{
    if (!m_rs->Filter().isNone())
        m_rs->clearFilter(); // rows of the whole recordset; drops the old index
    if (!m_data)
        m_data = build(*m_rs, m_pathCol, m_idCol, m_withSegments);
    return *m_data;
}

RecordIndex::Data RecordIndex::build(const Recordset &rs, int pathCol, int idCol, bool segments)
{
    Data d;
    const int n = rs.RecordCount();
    // The IDs from the last row up: an ID seen again is replaced, so its
    // first row wins, as a forward search finds it. A long list has them
    // keyed on a thread of their own beside the paths (both only read it).
    auto ids = [&rs, n, idCol] {
        QHash<Key, int> out;
        out.reserve(n);
        for (int r = n - 1; r >= 0; --r)
            out.insert(foldedKey(rs.textAt(r, idCol)), r);
        return out;
    };
    std::future<QHash<Key, int>> byId;
    if (n >= 10000)
        byId = std::async(std::launch::async, ids);
    for (int r = 0; r < n; ++r)
        d.byPath[foldedKey(rs.textAt(r, pathCol))].append(r);
    d.rowById = byId.valid() ? byId.get() : ids();
    // Distinct paths are far fewer than rows.
    if (segments)
        for (auto it = d.byPath.cbegin(); it != d.byPath.cend(); ++it)
            if (!it.key().text.isEmpty())
                for (const QString &seg : it.key().text.split(Bs))
                    d.segments.insert(seg);
    return d;
}

QVector<int> RecordIndex::rowsWithPath(const QString &path)
{
    return data().byPath.value(TextRule::fold(path));
}

QVector<int> RecordIndex::rowsAtOrBelow(const QString &keyPath)
{
    QVector<int> out;
    if (keyPath.isEmpty())
        return out;
    const Data &d = data();
    const QString lower = TextRule::fold(keyPath);
    const QString below = lower + Bs;
    for (auto it = d.byPath.cbegin(); it != d.byPath.cend(); ++it)
        if (it.key().text == lower || it.key().text.startsWith(below))
            out += it.value();
    std::sort(out.begin(), out.end());
    return out;
}

int RecordIndex::rowOfId(const QString &id)
{
    return data().rowById.value(TextRule::fold(id), -1);
}

bool RecordIndex::isSegment(const QString &id)
{
    return data().segments.contains(TextRule::fold(id));
}

bool RecordIndex::locate(const QString &id)
{
    if (!m_rs || !m_rs->isOpen() || m_rs->RecordCount() == 0)
        return false;
    const int row = rowOfId(id);
    if (row < 0) {
        m_rs->MoveLast();
        m_rs->MoveNext();
        return false;
    }
    m_rs->setAbsolutePosition(row + 1);
    return true;
}

int RecordIndex::currentRow() const
{
    if (!m_rs || !m_rs->isOpen() || m_rs->RecordCount() == 0 || m_rs->Eof() || m_rs->Bof())
        return -1;
    return m_rs->AbsolutePosition() - 1;
}

const RecordIndex::SortedColumn &RecordIndex::sortedColumn(int col)
{
    Data &d = data();
    auto it = d.sorted.find(col);
    if (it != d.sorted.end())
        return *it;
    const int n = m_rs->RecordCount();
    QVector<QString> folded(n);
    QVector<int> order(n);
    for (int r = 0; r < n; ++r) {
        folded[r] = TextRule::fold(m_rs->valueAt(r, col).toText());
        order[r] = r;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = folded.at(a).compare(folded.at(b));
        return c < 0 || (c == 0 && a < b);
    });
    SortedColumn s;
    s.keys.reserve(n);
    for (int r : order)
        s.keys.append(folded.at(r));
    s.rows = order;
    s.smallest.resize(2 * n);
    for (int i = 0; i < n; ++i)
        s.smallest[n + i] = order.at(i);
    for (int i = n - 1; i >= 1; --i)
        s.smallest[i] = std::min(s.smallest.at(2 * i), s.smallest.at(2 * i + 1));
    return *d.sorted.insert(col, std::move(s));
}

int RecordIndex::SortedColumn::first(const QString &key, bool whole) const
{
    const auto lo = std::lower_bound(keys.cbegin(), keys.cend(), key,
                                     [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    if (lo == keys.cend() || !lo->startsWith(key))
        return -1;
    // Ties are ordered by row: the first equal key has the smallest row.
    if (whole)
        return *lo == key ? rows.at(int(lo - keys.cbegin())) : -1;
    const auto hi = std::partition_point(lo, keys.cend(), [&](const QString &k) { return k.startsWith(key); });
    const int n = int(keys.size());
    int best = -1;
    for (int l = int(lo - keys.cbegin()) + n, r = int(hi - keys.cbegin()) + n; l < r; l /= 2, r /= 2) {
        if (l & 1) {
            const int v = smallest.at(l++);
            best = best < 0 ? v : std::min(best, v);
        }
        if (r & 1) {
            const int v = smallest.at(--r);
            best = best < 0 ? v : std::min(best, v);
        }
    }
    return best;
}

int RecordIndex::matchTypedCode(const QString &item, int col1, int col2)
{
    if (!m_rs->Filter().isNone())
        m_rs->clearFilter();
    const QString wanted = TextRule::fold(item);
    auto first = [&](int col, const QString &key, bool whole) {
        return col < 0 ? -1 : sortedColumn(col).first(key, whole);
    };
    for (int col : {col1, col2}) {
        for (bool whole : {true, false})
            if (int r = first(col, wanted, whole); r >= 0)
                return r;
    }
    for (int col : {col1, col2})
        for (int len = int(wanted.size()) - 1; len >= 1; --len)
            if (int r = first(col, wanted.left(len), false); r >= 0)
                return r;
    return -1;
}

void RecordIndex::followTypedCode(const QString &item, const QString &name1, const QString &name2,
                                  const std::function<void(int)> &select)
{
    if (item.isEmpty() || !m_rs || !m_rs->isOpen() || m_rs->RecordCount() == 0)
        return;
    const int current = currentRow();
    const QString remembered = current < 0 ? QString() : trimmedAt(current, m_idCol);
    // A column the recordset lacks is the caller's error (NoSuchField).
    const int col1 = m_rs->Fields(name1).Index();
    const int col2 = name2.isEmpty() ? -1 : m_rs->Fields(name2).Index();
    m_rs->MoveFirst();
    const int match = matchTypedCode(item, col1, col2);
    if (match < 0) {
        locate(remembered);
        return;
    }
    select(match);
    if (m_rs && m_rs->isOpen() && m_rs->Eof())
        locate(remembered);
}
