/*
 * Runs a benchmark program's cases under Google Benchmark and turns their times into goal lines.
 * The goal functions fill one process-wide list before run(); run() adds its default flags, lets
 * MedianReporter collect per-iteration times by case, and then printGoals() looks up each goal's
 * case, and its floor where it has one, by the same key. Growth goals at a larger scale also need
 * the median that an earlier run at scale 1 left in growth.txt. The environment settings for
 * scale, quick mode and folder decide which data and which kept medians a run uses.
 */
#include "benchsupport.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <unistd.h>

namespace Bench {

namespace {

// The kind of a goal follows from its fields. `growth` has to be tested first, since a growth goal
// has an empty floorName just as a time goal has; after that, a named floor means a ratio.
struct Goal
{
    std::string figure;
    std::string caseName;
    std::string floorName; // empty for a time goal
    double goal;
    bool growth = false; // the case's median over its median at scale 1
};

// Built on the first call, so goals can be registered before run() without regard to
// initialisation order. Their lines come out in the order of registration.
std::vector<Goal> &goals()
{
    static std::vector<Goal> all;
    return all;
}

// The name that goals use, such as "InsertLayer/0". Google Benchmark keeps suffixes like
// "/repeats:5" in other fields of the run name; without them all repetitions of a case share one
// key, whatever flags were given.
std::string caseKey(const benchmark::BenchmarkReporter::Run &run)
{
    const std::string &args = run.run_name.args;
    return args.empty() ? run.run_name.function_name : run.run_name.function_name + "/" + args;
}

double perIterationMs(const benchmark::BenchmarkReporter::Run &run)
{
    // The accumulated time is in seconds over all iterations of the run: 0.5 s over 1000
    // iterations gives 0.5 ms. With no iterations counted the whole time stands, which avoids a
    // division by zero.
    return run.iterations > 0 ? run.real_accumulated_time * 1000.0 / double(run.iterations)
                              : run.real_accumulated_time * 1000.0;
}

// The console table, one line per case: the median of its repetitions (or
// the run itself when it was not repeated). Keeps every repetition's time
// per case for the goals.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}

    // Receives single repetitions and aggregates alike. The repetitions of a repeated case are
    // stored but not shown; the median aggregate is shown in their place, and other aggregates,
    // such as the mean, are dropped.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &run : runs) {
            const std::string key = caseKey(run);
            if (run.error_occurred) {
                failures[key] = run.error_message;
                shown.push_back(run);
            } else if (run.run_type == Run::RT_Iteration) {
                samples[key].push_back(perIterationMs(run));
                if (run.repetitions <= 1)
                    shown.push_back(run);
            } else if (run.aggregate_name == "median") {
                medians[key] = perIterationMs(run);
                shown.push_back(run);
            }
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // The case's median in milliseconds; false when the case did not run
    // (filtered out) or failed, with the reason in *why for a failure.
    bool medianOf(const std::string &key, double *ms, std::string *why) const
    {
        // A failure outranks the samples: one failed repetition leaves the case without a median
        // even when others gave times.
        if (auto f = failures.find(key); f != failures.end()) {
            *why = key + " failed: " + f->second;
            return false;
        }
        if (auto s = samples.find(key); s != samples.end()) {
            *ms = median(s->second);
            return true;
        }
        // Used only when no single repetition was reported, as when the flags ask for aggregates
        // alone.
        if (auto m = medians.find(key); m != medians.end()) {
            *ms = m->second;
            return true;
        }
        // *why stays untouched here, which is how the callers tell a case that did not run from
        // one that failed.
        return false;
    }

    bool anyFailed() const { return !failures.empty(); }

    bool ran(const std::string &key) const
    {
        return failures.count(key) || samples.count(key) || medians.count(key);
    }

private:
    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, double> medians;
    std::map<std::string, std::string> failures;
};

// The folder named by PLUME_BENCH_DIR, else <tmp>/plume-bench-<user id>.
QString benchDir()
{
    const QString folder = qEnvironmentVariable("PLUME_BENCH_DIR");
    return folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/plume-bench-%1").arg(::getuid()) : folder;
}

// The folder of the data at scale 1 (the growth figures' medians are kept
// there).
QString unscaledDir()
{
    // Leaves out the "x<scale>" part that dataDir() adds, so that a run at scale 5 finds the
    // medians kept at scale 1. Quick runs keep theirs apart, since medians on reduced data do not
    // compare with full ones.
    QString folder = benchDir();
    if (quick())
        folder += QStringLiteral("/quick");
    QDir().mkpath(folder);
    return folder;
}

// A growth figure: at scale 1 the case's median is kept (growth.txt of the
// scale-1 data folder, a line "<figure> <ms>"); at a larger scale its median
// over the kept one is the ratio.
bool printGrowth(const MedianReporter &reporter, const Goal &g, bool filtered)
{
    double value = 0;
    std::string why;
    if (!reporter.medianOf(g.caseName, &value, &why)) {
        // Only a case that did not run may be left out; a failed one has its reason in `why` and
        // fails the run even under a filter.
        if (filtered && why.empty()) {
            printLeftOut("ratio", g.figure, g.goal);
            return true;
        }
        std::cerr << "no figure for " << g.figure << ": " << (why.empty() ? g.caseName + " did not run" : why) << '\n';
        return false;
    }
    QFile file(unscaledDir() + QStringLiteral("/growth.txt"));
    QStringList lines;
    // A file that cannot be opened leaves `lines` empty, as on the first run.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    file.close();
    const QString name = QString::fromStdString(g.figure);
    if (scale() == 1) {
        // Replaces the figure's earlier line and keeps those of other figures. The name is
        // compared up to the first space, so a figure's name must not contain one.
        lines.removeIf([&](const QString &l) { return l.section(QLatin1Char(' '), 0, 0) == name; });
        lines << name + QLatin1Char(' ') + QString::number(value, 'g', 10);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        std::cout.flush();
        std::printf("growth %s base %.3f ms kept for the run at a larger scale\n", g.figure.c_str(), value);
        std::fflush(stdout);
        return true;
    }
    for (const QString &l : std::as_const(lines))
        if (l.section(QLatin1Char(' '), 0, 0) == name) {
            const double base = l.section(QLatin1Char(' '), 1, 1).toDouble();
            // A kept median of 4 ms and 6 ms now give the ratio 1.50. A line without a usable
            // number reads as 0 and is passed over, so the figure ends as left out.
            if (base > 0) {
                printRatio(g.figure, value / base, g.goal);
                return true;
            }
        }
    std::cerr << g.figure << ": no median at scale 1 (run the benchmark without PLUME_BENCH_SCALE first)\n";
    printLeftOut("ratio", g.figure, g.goal);
    return true;
}

// Prints the goal lines; false when a figure could not be computed. Under a
// filter, a figure with a case or floor that did not run is said to be left
// out ("ratio <figure> left-out goal <goal>"); without one, a case that did
// not run is a fault (a goal naming no case).
bool printGoals(const MedianReporter &reporter, bool filtered)
{
    bool ok = true;
    std::cout << '\n';
    printConditions();
    for (const Goal &g : goals()) {
        if (g.growth) {
            // printGrowth() stands to the left of && so that it still runs, and prints or keeps
            // its figure, after an earlier goal has failed.
            ok = printGrowth(reporter, g, filtered) && ok;
            continue;
        }
        const bool isRatio = !g.floorName.empty();
        // ran() is true for a failed case too, so a failure passes this test and is reported below
        // as a fault.
        if (filtered && (!reporter.ran(g.caseName) || (isRatio && !reporter.ran(g.floorName)))) {
            printLeftOut(isRatio ? "ratio" : "time", g.figure, g.goal);
            continue;
        }
        double value = 0, floor = 0;
        std::string why;
        if (!reporter.medianOf(g.caseName, &value, &why) ||
            (isRatio && !reporter.medianOf(g.floorName, &floor, &why))) {
            // An empty reason means that a case is missing from the run; if the goal's own case
            // ran, the missing one is its floor.
            if (why.empty())
                why = (reporter.ran(g.caseName) ? g.floorName : g.caseName) + " did not run";
            std::cerr << "no figure for " << g.figure << ": " << why << '\n';
            ok = false;
            continue;
        }
        if (isRatio && floor <= 0) {
            std::cerr << "no figure for " << g.figure << ": the floor took no time\n";
            ok = false;
            continue;
        }
        if (isRatio)
            printRatio(g.figure, value / floor, g.goal);
        else
            printTime(g.figure, value, g.goal);
    }
    std::cout.flush();
    return ok;
}

bool hasFlag(const std::vector<std::string> &args, const std::string &flag)
{
    // The "=" keeps a longer flag that merely begins alike from matching.
    return std::any_of(args.begin(), args.end(), [&](const std::string &a) {
        return a == flag || a.rfind(flag + "=", 0) == 0;
    });
}

} // namespace

// The conditions every figure of this run was taken under: the build type
// and the machine's load when the cases had run.
void printConditions()
{
    double load[3] = {0, 0, 0};
    // getloadavg() may deliver fewer than three values; -1 then marks the load as unknown, where 0
    // would look like an idle machine.
    if (::getloadavg(load, 3) < 3)
        load[0] = load[1] = load[2] = -1;
    std::cout.flush();
    std::printf("conditions build %s scale %d load %.2f %.2f %.2f processors %ld\n", PLUME_BUILD_TYPE, scale(),
                load[0], load[1], load[2], ::sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    // Sorts its own copy, so the caller's order of samples stays. An even count takes the mean of
    // the middle two: {1, 2, 3, 10} gives 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool quick()
{
    const QByteArray v = qgetenv("PLUME_BENCH_QUICK");
    // Besides an unset or empty variable only the exact text "0" means off; "false" turns quick
    // mode on.
    return !v.isEmpty() && v != "0";
}

void useOffscreenWindowsAndOwnHub(const char *name)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("PLUME_HUB"))
        qputenv("PLUME_HUB", QByteArray("plume-") + name + "-bench-" + QByteArray::number(::getpid()));
}

int scale()
{
    // Read once and kept, so that folders, data and printed conditions agree for the whole
    // process. A text that is no number in range ends the process instead of running on data of an
    // unintended size.
    static const int value = [] {
        const QString text = qEnvironmentVariable("PLUME_BENCH_SCALE");
        if (text.isEmpty())
            return 1;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || n > 100) {
            std::fprintf(stderr, "PLUME_BENCH_SCALE must be a whole number from 1 to 100, not %s\n", qPrintable(text));
            std::exit(2);
        }
        return n;
    }();
    return value;
}

QString dataDir()
{
    QString folder = benchDir();
    // The order of the two parts matters: scale 5 in quick mode gives "x5/quick" below the base
    // folder.
    if (scale() > 1)
        folder += QStringLiteral("/x%1").arg(scale());
    if (quick())
        folder += QStringLiteral("/quick");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void ratioGoal(const std::string &figure, const std::string &caseName, const std::string &floorName,
               double goal)
{
    goals().push_back({figure, caseName, floorName, goal});
}

void timeGoal(const std::string &figure, const std::string &caseName, double goalMs)
{
    goals().push_back({figure, caseName, std::string(), goalMs});
}

void growthGoal(const std::string &figure, const std::string &caseName, double goal)
{
    goals().push_back({figure, caseName, std::string(), goal, true});
}

void printRatio(const std::string &figure, double value, double goal)
{
    std::cout.flush();
    std::printf("ratio %s %.2f goal %g\n", figure.c_str(), value, goal);
    std::fflush(stdout);
}

void printLeftOut(const char *kind, const std::string &figure, double goal)
{
    std::cout.flush();
    std::printf("%s %s left-out goal %g\n", kind, figure.c_str(), goal);
    std::fflush(stdout);
}

void printTime(const std::string &figure, double ms, double goalMs)
{
    // Shorter times get more decimals: 250 ms prints as 250, 12.34 as 12.3, 1.234 as 1.23 and
    // 0.6142 as 0.614.
    const int decimals = ms >= 100 ? 0 : ms >= 10 ? 1 : ms >= 1 ? 2 : 3;
    std::cout.flush();
    std::printf("time %s %.*f goal %g\n", figure.c_str(), decimals, ms, goalMs);
    std::fflush(stdout);
}

int run(int argc, char **argv)
{
    std::vector<std::string> args(argv, argv + argc);
    // Each default is added only when its flag is absent, so the command line wins.
    if (!hasFlag(args, "--benchmark_repetitions"))
        args.push_back("--benchmark_repetitions=5");
    if (!hasFlag(args, "--benchmark_min_warmup_time"))
        args.push_back("--benchmark_min_warmup_time=0.1");
    if (quick() && !hasFlag(args, "--benchmark_min_time"))
        args.push_back("--benchmark_min_time=0.05");
    // The pointers are taken after the last push_back, since a growing `args` would move its
    // strings and leave them dangling.
    std::vector<char *> cargs;
    for (std::string &a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    int count = int(args.size());
    // Initialize() takes the flags it knows out of `cargs` and lowers `count`; `args` keeps every
    // string, so the filter can still be looked up after the run.
    benchmark::Initialize(&count, cargs.data());
    if (benchmark::ReportUnrecognizedArguments(count, cargs.data()))
        return 1;
    MedianReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                    : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool figures = printGoals(reporter, hasFlag(args, "--benchmark_filter"));
    return figures && !reporter.anyFailed() ? 0 : 1;
}

PrivateInstallation::PrivateInstallation(const char *name)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set even when the environment already has values, unlike the platform above, so that the
    // benchmark does not open an existing home or hub. The folder goes when this object is
    // destroyed.
    qputenv("PLUME_HOME", m_home.path().toUtf8());
    qputenv("PLUME_HUB", QByteArray(name) + "-bench-" + QByteArray::number(::getpid()));
    qputenv("PLUME_DB_KEY", QByteArray(name) + "-bench-key");
}

} // namespace Bench
