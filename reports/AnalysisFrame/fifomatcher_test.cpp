/*
 * Plays short sequences of layers and takes, each on its own FifoMatcher, and compares the cost
 * and uncovered quantity of every take in order. Afterwards the layers left under one key are
 * compared too, which shows what the takes did to the queue.
 */
#include "reports/AnalysisFrame/fifomatcher.h"

#include <gtest/gtest.h>

namespace {

struct Step
{
    char what; // 'L' layer, 'T' take
    const char *key;
    // The amount is the whole layer's, not a unit price; takes leave it 0 and it is not read.
    double quantity, amount = 0;
};

struct Case
{
    const char *name;
    QList<Step> steps;
    QList<std::pair<double, double>> taken; // per take: cost, uncovered
    const char *key;                        // whose layers are left …
    QList<std::pair<double, double>> left;  // … as these
};

} // namespace

// First in, first out across as many layers as a take needs; what lies
// beyond every layer is left uncovered; each key has its own layers.
TEST(FifoMatcher, Cases)
{
    // In "across layers" a take of 6 uses 2 for 20, 3 for 36 and 1 of the last 5 for 14: cost 70,
    // with 4 for 56 left. In the last case the 7 uncovered are not made up from the layer added
    // later, which stays whole.
    const QList<Case> cases = {
        {"within the first layer", {{'L', "a", 10, 500}, {'L', "a", 10, 600}, {'T', "a", 3}}, {{150, 0}}, "a",
         {{7, 350}, {10, 600}}},
        {"across layers", {{'L', "a", 2, 20}, {'L', "a", 3, 36}, {'L', "a", 5, 70}, {'T', "a", 6}}, {{70, 0}}, "a",
         {{4, 56}}},
        {"beyond every layer", {{'L', "a", 2, 20}, {'T', "a", 5}}, {{20, 3}}, "a", {}},
        {"no layer", {{'T', "a", 4}}, {{0, 4}}, "a", {}},
        {"no quantity takes nothing", {{'L', "a", 2, 20}, {'T', "a", 0}, {'T', "a", -2}}, {{0, 0}, {0, 0}}, "a",
         {{2, 20}}},
        {"layers of no quantity take no part", {{'L', "a", 0, 5}, {'L', "a", -1, -5}, {'T', "a", 1}}, {{0, 1}}, "a",
         {}},
        {"each key its own layers", {{'L', "a", 1, 5}, {'L', "b", 1, 7}, {'T', "b", 1}, {'T', "a", 2}},
         {{7, 0}, {5, 1}}, "b", {}},
        {"a layer added after a take", {{'L', "a", 2, 20}, {'T', "a", 9}, {'L', "a", 1, 15}}, {{20, 7}}, "a",
         {{1, 15}}},
    };
    for (const Case &c : cases) {
        FifoMatcher m;
        QList<std::pair<double, double>> taken;
        for (const Step &s : c.steps) {
            const int k = m.key(QString::fromLatin1(s.key));
            if (s.what == 'L') {
                m.addLayer(k, s.quantity, s.amount);
            } else {
                // Starts at -1 so that a take() that failed to write it would not pass for 0
                // uncovered.
                double uncovered = -1;
                const double cost = m.take(k, s.quantity, &uncovered);
                taken.append({cost, uncovered});
            }
        }
        // Sizes are asserted before the loops index both lists; a mismatch ends the whole test,
        // later cases included.
        ASSERT_EQ(taken.size(), c.taken.size()) << c.name;
        for (int i = 0; i < taken.size(); ++i) {
            EXPECT_NEAR(taken.at(i).first, c.taken.at(i).first, 1e-9) << c.name;
            EXPECT_NEAR(taken.at(i).second, c.taken.at(i).second, 1e-9) << c.name;
        }
        const auto left = m.layers(m.key(QString::fromLatin1(c.key)));
        ASSERT_EQ(left.size(), c.left.size()) << c.name;
        for (int i = 0; i < left.size(); ++i) {
            EXPECT_NEAR(left.at(i).first, c.left.at(i).first, 1e-9) << c.name;
            EXPECT_NEAR(left.at(i).second, c.left.at(i).second, 1e-9) << c.name;
        }
    }
}
