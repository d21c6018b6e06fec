#include "reports/AnalysisFrame/fifomatcher.h"

#include <gtest/gtest.h>

namespace {

struct Step
{
    char what; // 'L' layer, 'C' consume (before the period), 'M' match, 'B' book without a layer
    const char *item;
    double quantity, amount;
    const char *row = "x"; // the summary row's key
};

struct Case
{
    const char *name;
    QList<Step> steps;
    QList<std::pair<double, double>> booked; // per summary row: quantity, profit
    const char *item;                        // whose layers are left …
    QList<std::pair<double, double>> left;   // … as these
};

} // namespace

// First in, first out across as many layers as a group needs, before and in
// the period; what lies beyond every layer is booked without cost.
TEST(FifoMatcher, Cases)
{
    const QList<Case> cases = {
        // 3 of L1 at 50 and 2 of L2 at 60 against a price of 90.
        {"worked example",
         {{'L', "a", 10, 500}, {'L', "a", 10, 600}, {'C', "a", 3, 0}, {'C', "a", 4, 0}, {'M', "a", 5, 450}},
         {{5, 180}}, "a", {{8, 480}}},
        {"no layer: the amount is the profit", {{'M', "a", 4, 100}}, {{4, 100}}, "a", {}},
        {"three layers", {{'L', "a", 2, 20}, {'L', "a", 3, 36}, {'L', "a", 5, 70}, {'M', "a", 6, 120}},
         {{6, 50}}, "a", {{4, 56}}},
        {"beyond every layer", {{'L', "a", 2, 20}, {'M', "a", 5, 100}}, {{5, 80}}, "a", {}},
        {"before the period across layers", {{'L', "a", 2, 20}, {'L', "a", 3, 36}, {'C', "a", 4, 0}}, {}, "a", {{1, 12}}},
        {"before the period beyond every layer", {{'L', "a", 2, 20}, {'C', "a", 9, 0}, {'L', "a", 1, 15}}, {}, "a",
         {{1, 15}}},
        {"a group of no quantity takes no layer", {{'L', "a", 2, 20}, {'M', "a", 0, 50}}, {{0, 50}}, "a", {{2, 20}}},
        {"a negative group books uncosted", {{'L', "a", 2, 20}, {'M', "a", -2, -30}}, {{-2, -30}}, "a", {{2, 20}}},
        {"layers of no quantity take no part", {{'L', "a", 0, 5}, {'L', "a", -1, -5}, {'M', "a", 1, 10}}, {{1, 10}}, "a",
         {}},
        {"two codes, one line, each its own layers",
         {{'L', "a", 1, 5}, {'L', "b", 1, 7}, {'M', "b", 1, 10, "n"}, {'M', "a", 1, 10, "n"}}, {{2, 8}}, "a", {}},
        {"carried profit books without a layer", {{'L', "a", 1, 5}, {'B', "", 40, 120}, {'M', "a", 1, 8}},
         {{41, 123}}, "a", {}},
        {"rows in the order their keys first come",
         {{'M', "b", 1, 3, "second"}, {'M', "a", 1, 1, "first"}, {'M', "b", 1, 3, "second"}}, {{2, 6}, {1, 1}}, "a",
         {}},
    };
    for (const Case &c : cases) {
        FifoMatcher m;
        for (const Step &s : c.steps) {
            const QString item = QString::fromLatin1(s.item);
            switch (s.what) {
            case 'L':
                m.addLayer(item, s.quantity, s.amount);
                break;
            case 'C':
                m.consume(item, s.quantity);
                break;
            case 'M':
                m.match(item, m.summaryRow(QString::fromLatin1(s.row)), s.quantity, s.amount);
                break;
            case 'B':
                m.book(m.summaryRow(QString::fromLatin1(s.row)), s.quantity, s.amount);
                break;
            }
        }
        ASSERT_EQ(m.rowCount(), c.booked.size()) << c.name;
        for (int i = 0; i < c.booked.size(); ++i) {
            EXPECT_NEAR(m.booked().at(i).quantity, c.booked.at(i).first, 1e-9) << c.name;
            EXPECT_NEAR(m.booked().at(i).profit, c.booked.at(i).second, 1e-9) << c.name;
        }
        const auto left = m.layers(QString::fromLatin1(c.item));
        ASSERT_EQ(left.size(), c.left.size()) << c.name;
        for (int i = 0; i < left.size(); ++i) {
            EXPECT_NEAR(left.at(i).first, c.left.at(i).first, 1e-9) << c.name;
            EXPECT_NEAR(left.at(i).second, c.left.at(i).second, 1e-9) << c.name;
        }
    }
}
