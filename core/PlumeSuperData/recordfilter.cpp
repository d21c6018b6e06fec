// The recordset filter: structured predicates, never parsed from text.

#include "recordsetdata.h"

RecordFilter::RecordFilter() = default;

namespace {
// Builds a node without children. The column name is taken as given, so a wrong name is not
// noticed at this point.
std::shared_ptr<RecordFilter::Node> leaf(RecordFilter::Node::Op op, const QString &column, const Variant &value)
{
    auto n = std::make_shared<RecordFilter::Node>();
    n->op = op;
    n->column = column;
    n->value = value;
    return n;
}
} // namespace

RecordFilter RecordFilter::equals(const QString &column, const Variant &value)
{
    RecordFilter f;
    // A null value selects the IsNull node, so the condition prints as "column IS NULL" instead of
    // as a comparison with a quoted text.
    f.m_node = leaf(value.isNull() ? Node::Op::IsNull : Node::Op::Equals, column, value);
    return f;
}

RecordFilter RecordFilter::notEquals(const QString &column, const Variant &value)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::NotEquals, column, value);
    return f;
}

RecordFilter RecordFilter::startsWith(const QString &column, const QString &text)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::StartsWith, column, text);
    return f;
}

RecordFilter RecordFilter::contains(const QString &column, const QString &text)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::Contains, column, text);
    return f;
}

RecordFilter RecordFilter::isNull(const QString &column)
{
    RecordFilter f;
    f.m_node = leaf(Node::Op::IsNull, column, Variant::null());
    return f;
}

RecordFilter RecordFilter::operator&&(const RecordFilter &other) const
{
    // A filter without a node lets everything through, so the other side alone is the result. This
    // also keeps empty children out of the And node, which matters because describe follows left
    // and right without a null check.
    if (isNone())
        return other;
    if (other.isNone())
        return *this;
    RecordFilter f;
    // The new node shares both operand trees instead of copying them, so a node must not be
    // changed once a filter holds it.
    f.m_node = std::shared_ptr<Node>(new Node{Node::Op::And, {}, {}, m_node, other.m_node});
    return f;
}

RecordFilter RecordFilter::operator||(const RecordFilter &other) const
{
    if (isNone() || other.isNone())
        return RecordFilter(); // "everything or x" is everything
    RecordFilter f;
    f.m_node = std::shared_ptr<Node>(new Node{Node::Op::Or, {}, {}, m_node, other.m_node});
    return f;
}

bool RecordFilter::isNone() const
{
    return !m_node;
}

// Doubles each single quote inside the text: O'Brien becomes 'O''Brien'.
static QString quoted(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

static QString escapedPattern(const QString &s)
{
    QString t = s;
    // Backslashes go first; otherwise the ones added before the stars would be doubled too. The
    // text a*b\c becomes 'a\*b\\c'.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('*'), QStringLiteral("\\*"));
    return quoted(t);
}

// Renders the tree recursively. And and Or put parentheses around themselves, so the grouping
// survives without precedence rules: ((a = 1 OR b = 2) AND c = 3). Numeric values stand bare,
// others are quoted.
static QString describe(const RecordFilter::Node *n)
{
    using Op = RecordFilter::Node::Op;
    switch (n->op) {
    case Op::Equals:
        return n->column + QStringLiteral(" = ") + (n->value.isNumeric() ? n->value.toText() : quoted(n->value.toText()));
    case Op::NotEquals:
        return n->column + QStringLiteral(" <> ") + (n->value.isNumeric() ? n->value.toText() : quoted(n->value.toText()));
    case Op::StartsWith: {
        QString p = escapedPattern(n->value.toText());
        // The pattern already ends with its closing quote, so the wildcard goes in just before it:
        // ab gives 'ab*'.
        p.insert(p.size() - 1, QLatin1Char('*'));
        return n->column + QStringLiteral(" LIKE ") + p;
    }
    case Op::Contains: {
        QString p = escapedPattern(n->value.toText());
        p.insert(p.size() - 1, QLatin1Char('*'));
        // Position 1 is just behind the opening quote, so ab gives '*ab*'.
        p.insert(1, QLatin1Char('*'));
        return n->column + QStringLiteral(" LIKE ") + p;
    }
    case Op::IsNull:
        return n->column + QStringLiteral(" IS NULL");
    case Op::And:
        return QLatin1Char('(') + describe(n->left.get()) + QStringLiteral(" AND ") + describe(n->right.get()) + QLatin1Char(')');
    case Op::Or:
        return QLatin1Char('(') + describe(n->left.get()) + QStringLiteral(" OR ") + describe(n->right.get()) + QLatin1Char(')');
    }
    return QString();
}

// Gives an empty string when there is no filter.
QString RecordFilter::toString() const
{
    return m_node ? describe(m_node.get()) : QString();
}

// ---------------------------------------------------------------- data
