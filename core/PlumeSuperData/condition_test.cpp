// The condition object and private work tables.

#include "clssuperdata.h"
#include "condition.h"
#include "schema.h"
#include "worktable.h"

#include "testenv.h"

#include <gtest/gtest.h>

namespace {

using T = Schema::ColumnType;

// Built at namespace scope, so the definition is registered before a test first asks for the
// process connection; fill() relies on the table being there.
Schema::Registrar probeTable(Schema::Table{"CondProbe",
                                           {{"code", T::Text, {}}, {"day", T::DateTime, {}}, {"qty", T::Double, {}}},
                                           {{"ix_condprobe_code", {"code"}, false}},
                                           {}});

// The condition's text follows the table name with nothing between, so where() has to bring its
// own leading space. Its placeholders and params() must agree in number, or forEachRow throws
// before the first row.
QStringList codesWhere(const Condition &c)
{
    QStringList out;
    ProcessConnection::get()->forEachRow("SELECT code FROM CondProbe" + c.where() + " ORDER BY code", c.params(),
                                         [&](const VariantList &row) {
                                             out << row.at(0).toText();
                                             // True asks for the next row; false would end the
                                             // read after this one.
                                             return true;
                                         });
    return out;
}

// Only inserts, so a second call on the same database would double the rows and break the expected
// lists.
void fill()
{
    const struct {
        const char *code;
        const char *day;
        double qty;
    } rows[] = {
        {"abc", "2024-03-01 00:00:00", 1},  {"ABD", "2024-03-01 23:59:59", 2}, {"a%c", "2024-03-02", 3},
        {"a_c", "2024-03-03 08:00:00", 4},  {"a\\c", "2024-02-29 23:59:59", 5}, {"o'k", "2024-03-04 00:00:00", 6},
        {"编码一", "2024-03-02 12:00:00", 7}, {"编码二", "2024-03-05", 8},
    };
    auto cn = ProcessConnection::get();
    for (const auto &r : rows)
        cn->Execute("INSERT INTO CondProbe (code, day, qty) VALUES (?, ?, ?)", {r.code, r.day, r.qty});
}

} // namespace

TEST(Conditions, RenderWithBoundValuesAndSelectTheRightRows)
{
    fill();
    const QDate mar1(2024, 3, 1), mar2(2024, 3, 2);
    struct Case {
        const char *name;
        Condition c;
        QStringList expected;
    };
    // The range from mar1 to mar2 takes in the whole last day: "2024-03-02" and "2024-03-02
    // 12:00:00" both match, while "2024-02-29 23:59:59" matches only when the null QDate leaves
    // the start open. In the fragment case the quoted '?' counts as text, not as a placeholder, so
    // that part needs no value.
    const QList<Case> cases = {
        {"always", Condition(), {"ABD", "abc", "a%c", "a\\c", "a_c", "o'k", "编码一", "编码二"}},
        {"never", Condition::never(), {}},
        {"equals ignores case", Condition::equals("code", "abd"), {"ABD"}},
        {"prefix ignores case", Condition::startsWith("code", "AB"), {"ABD", "abc"}},
        {"prefix % is literal", Condition::startsWith("code", "a%"), {"a%c"}},
        {"prefix _ is literal", Condition::startsWith("code", "a_"), {"a_c"}},
        {"prefix \\ is literal", Condition::startsWith("code", "a\\"), {"a\\c"}},
        {"prefix quote is data", Condition::startsWith("code", "o'"), {"o'k"}},
        {"range prefix ignores case", Condition::startsWithRange("code", "AB"), {"ABD", "abc"}},
        {"range prefix Chinese", Condition::startsWithRange("code", "编码"), {"编码一", "编码二"}},
        {"range prefix %", Condition::startsWithRange("code", "a%"), {"a%c"}},
        {"contains", Condition::contains("code", "_"), {"a_c"}},
        {"days, both text forms", Condition::dateRange("day", mar1, mar2), {"ABD", "abc", "a%c", "编码一"}},
        {"open start", Condition::dateRange("day", QDate(), mar1), {"ABD", "abc", "a\\c"}},
        {"in", Condition::in("code", {"abc", "o'k", "none"}), {"abc", "o'k"}},
        {"empty in", Condition::in("code", {}), {}},
        {"and / or", Condition::compare("qty", ">", 5) && (Condition::equals("code", "o'k") || Condition::startsWith("code", "编")),
         {"o'k", "编码一", "编码二"}},
        {"or with always", Condition::equals("code", "abc") || Condition(), {"ABD", "abc", "a%c", "a\\c", "a_c", "o'k", "编码一", "编码二"}},
        {"not", !Condition::compare("qty", "<", 7), {"编码一", "编码二"}},
        {"fragment", Condition::sql("qty BETWEEN ? AND ?", {2, 3}) && Condition::sql("code <> '?'"), {"ABD", "a%c"}},
    };
    for (const Case &c : cases) {
        QStringList got = codesWhere(c.c);
        QStringList want = c.expected;
        // Both lists get the same order, so the cases may list their codes freely; the comparison
        // itself still tells ABD from abd.
        got.sort(Qt::CaseInsensitive);
        want.sort(Qt::CaseInsensitive);
        EXPECT_EQ(got, want) << c.name << ": " << c.c.sqlText().toStdString();
    }
}

TEST(Conditions, ValuesNeverBecomeSqlAndNamesMustBePlain)
{
    const Condition c = Condition::equals("code", "x'; DROP TABLE CondProbe; --") && Condition::in("code", {"a", "b"});
    EXPECT_FALSE(c.sqlText().contains("DROP"));
    // One value from equals and two from the list of in.
    EXPECT_EQ(c.params().size(), 3);
    // Each side keeps its own parentheses, so combining with an OR cannot change the grouping.
    EXPECT_EQ(c.sqlText(), R"(("code" = ?) AND ("code" IN (?,?)))");
    EXPECT_EQ(Condition::equals("w.Index", 1).sqlText(), R"("w"."Index" = ?)"); // keywords quoted
    // Names and operators cannot be bound and go into the text itself, so anything but a plain one
    // is refused while the condition is built.
    EXPECT_THROW(Condition::equals("code = code OR 1", 1), DataError);
    EXPECT_THROW(Condition::compare("code", "= 1 OR", 1), DataError);
    // Two placeholders with one value fail here already, before a connection sees the statement.
    EXPECT_THROW(Condition::sql("code = ? AND qty = ?", {1}), DataError);
    EXPECT_EQ(Condition().where(), "");
    EXPECT_EQ(Condition().andText(), "");
}

TEST(Conditions, RangePrefixIsServedByTheIndex)
{
    // No rows are needed: EXPLAIN QUERY PLAN describes the select without running it.
    const Condition c = Condition::startsWithRange("code", "ab");
    QString plan;
    ProcessConnection::get()->forEachRow("EXPLAIN QUERY PLAN SELECT code FROM CondProbe" + c.where(), c.params(),
                                         [&](const VariantList &row) {
                                             // The last column of a plan row holds its readable
                                             // description, where an index in use is named.
                                             plan += row.last().toText();
                                             return true;
                                         });
    EXPECT_TRUE(plan.contains("ix_condprobe_code")) << plan.toStdString();
}

TEST(WorkTables, EachComputationHasItsOwnTableDroppedWhenItGoes)
{
    QString firstName;
    {
        // Both tables ask for the same base name and must still be kept apart.
        WorkTable a("Zj_report", {{"hpbm", T::Text, {}}, {"hpsl", T::Double, "0"}}, {{"hpbm"}});
        WorkTable b("Zj_report", {{"hpbm", T::Text, {}}, {"hpsl", T::Double, "0"}});
        EXPECT_NE(a.name(), b.name());
        firstName = a.bareName();
        auto cn = ProcessConnection::get();
        cn->Execute("INSERT INTO " + a.name() + " (hpbm, hpsl) VALUES ('A', 1), ('B', 2)");
        // Leaves hpsl out, so the column's default "0" has to fill it.
        cn->Execute("INSERT INTO " + b.name() + " (hpbm) VALUES ('C')");
        // b's refill leaves a's rows alone.
        b.clear();
        cn->Execute("INSERT INTO " + b.name() + " (hpbm) VALUES ('D')");
        clsSuperData sd;
        sd.SetData("SELECT hpbm, hpsl FROM " + a.name() + " ORDER BY hpbm");
        EXPECT_EQ(sd.Rs()->RecordCount(), 2);
        sd.SetData("SELECT hpbm, hpsl FROM " + b.name());
        // Stops the test here on a wrong count, since the checks below read from the current row.
        ASSERT_EQ(sd.Rs()->RecordCount(), 1);
        EXPECT_EQ(sd.Rs()->value("hpbm").toText(), "D");
        EXPECT_EQ(sd.Rs()->value("hpsl").toNumber(), 0);
    }
    // Starts at -1, so a query that never delivers its row cannot pass for zero tables left.
    int left = -1;
    ProcessConnection::get()->forEachRow("SELECT count(*) FROM sqlite_temp_master WHERE name LIKE 'Zj_report%'", {},
                                         [&](const VariantList &row) {
                                             left = row.at(0).toInt32();
                                             return true;
                                         });
    EXPECT_EQ(left, 0) << firstName.toStdString();
    EXPECT_THROW(WorkTable("bad name; DROP", {{"x", T::Text, {}}}), DataError);
}
