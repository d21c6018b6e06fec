#pragma once
// What every benchmark shares: the run with its medians, the goal lines,
// reduced data for a smoke check and the folder of shared bench data.
//
// A benchmark registers its cases with BENCHMARK as usual, makes its
// fixtures before any timed loop, names its goals and hands over to run():
//
//   int main(int argc, char **argv)
//   {
//       QApplication app(argc, argv);
//       Bench::ratioGoal("grid/load", "GridLoad", "BareTableLoad", 2);
//       Bench::timeGoal("grid/row-write", "RowWrite", 5);
//       return Bench::run(argc, argv);
//   }
//
// run() repeats every case 5 times (--benchmark_repetitions) after an
// explicit warm-up (--benchmark_min_warmup_time), shows one line per case
// with the median of its repetitions, and then prints one line per goal:
//
//   ratio grid/load 1.42 goal 2
//   time grid/row-write 0.61 goal 5
//
// A ratio is the case's median over its floor's median from the same run; a
// time is the case's median in milliseconds. scripts/bench gathers these
// lines from every benchmark into one summary.

#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace Bench {

// The median of the values (0 for none).
double median(std::vector<double> values);

// True when PLUME_BENCH_QUICK is set to anything but 0 (scripts/bench
// --quick): cases run on reduced data, as a smoke check whose figures are
// not held against their goals.
bool quick();

// The full size, or the reduced one in quick mode.
template <typename T>
T sized(T full, T reduced)
{
    return quick() ? reduced : full;
}

// Before a benchmark's QApplication: its windows paint off screen and its
// hub is its own ("plume-<name>-bench-<process id>"), unless the environment
// already chooses either.
void useOffscreenWindowsAndOwnHub(const char *name);

// How many times longer than usual the shared ledgers' history is:
// PLUME_BENCH_SCALE (1 unless set; 5 for the growth figures). A longer ledger
// reaches further back with the same rows a day, units and goods, and ends
// on the same day, so that its last months hold the same rows.
int scale();

// The folder of shared bench data, created when missing: $PLUME_BENCH_DIR,
// else <tmp>/plume-bench-<user id> (kept between runs); under a scale above 1
// its subfolder "x<scale>", and in quick mode a subfolder "quick" below
// that, so that data of another size never stands in for the set asked for.
QString dataDir();

// Goals, named by figure ("<area>/<case>") and by the cases as the table
// shows them without the suffix: the function name, then "/<argument>" for
// each argument ("InsertLayer/0").
// The ratio of the case's median over the floor's median, at most `goal`.
void ratioGoal(const std::string &figure, const std::string &caseName, const std::string &floorName,
               double goal);
// The case's median, at most `goalMs` milliseconds.
void timeGoal(const std::string &figure, const std::string &caseName, double goalMs);

// A growth figure: the case's median on the ledger of Bench::scale() n over
// its median at scale 1, at most `goal` (a month's report should cost the
// same after five times the history). At scale 1 the median is kept in the
// scale-1 data folder; at a larger scale the ratio to it is printed
// ("ratio <figure> <value> goal <goal>"; left out when no scale-1 run kept
// one).
void growthGoal(const std::string &figure, const std::string &caseName, double goal);

// The goal lines themselves, for a figure measured outside the cases.
void printRatio(const std::string &figure, double value, double goal);
void printTime(const std::string &figure, double ms, double goalMs);
// The line of such a figure that a filter left out ("ratio" or "time").
void printLeftOut(const char *kind, const std::string &figure, double goal);
// The line of the conditions the figures were taken under (build type, scale,
// load); `run` prints it, a benchmark measuring outside the cases prints it
// itself after its figures.
void printConditions();

// A private installation for a benchmark that starts its own hub and opens
// its own database: an empty home folder, a hub named after the benchmark and
// this process, and a database key; the offscreen platform unless another is
// named. Make it before the application object and keep it for the run.
class PrivateInstallation
{
public:
    explicit PrivateInstallation(const char *name);

private:
    QTemporaryDir m_home;
};

// Initialises Google Benchmark with the arguments (plus the defaults above
// unless they are given), runs the selected cases and prints the goal lines.
// Returns 0, or 1 when a case failed or a figure could not be computed.
int run(int argc, char **argv);

} // namespace Bench
