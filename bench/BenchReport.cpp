/*
 * Runs the registered Google Benchmark cases with a reporter that prints the usual console table
 * and also keeps, for each successful iteration run, its real time per iteration in ms and its
 * items_per_second counter, keyed by run name. After the runs, RunAndReport prints one "figure:"
 * line per kept run, then the figures queued by AddFigure, then one "ratio:" line per RatioSpec
 * and per ratio queued by AddRatio. The two queues are function-local statics that nothing clears,
 * so figures and ratios added from main before the runs or from benchmark bodies during them all
 * print in the same report.
 */
#include "bench/BenchReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <tuple>

namespace ombrelix::bench {

namespace {

struct Result {
    // Zero items per second means the run set no rate, and the rate line is then left out.
    double msPerIteration = 0;
    double itemsPerSecond = 0;
};

std::vector<std::tuple<std::string, double, std::string>>& ExtraFigures()
{
    // Created on first use, so AddFigure works from main before the runs as well as from benchmark
    // bodies.
    static std::vector<std::tuple<std::string, double, std::string>> figures;
    return figures;
}

struct HandRatio {
    std::string label;
    double value;
    std::string op;
    double goal;
};

std::vector<HandRatio>& ExtraRatios()
{
    static std::vector<HandRatio> ratios;
    return ratios;
}

class CapturingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes: the figure lines that follow must start at the beginning of a line.
    CapturingReporter() : ConsoleReporter(OO_Tabular) {}

    // Keyed by the full run name with its arguments and options, such as
    // "BM_X/4/1/min_time:3.000". A RatioSpec must spell these names exactly. A later run with the
    // same name replaces an earlier one.
    std::map<std::string, Result> results;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Runs that failed through SkipWithError, runs with no iterations, and aggregate rows
            // are not stored.
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
                continue;
            Result r;
            // GetAdjustedRealTime is in run.time_unit; the multiplier ratio turns it into ms. For
            // example, 2500 in microseconds gives 2500 * 1e3 / 1e6 = 2.5 ms.
            r.msPerIteration = run.GetAdjustedRealTime() *
                               benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                               benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                r.itemsPerSecond = it->second.value;
            results[run.benchmark_name()] = r;
        }
    }
};

// Turns spaces into underscores so each name is one token. For example, "soft matte contour
// points" becomes "soft_matte_contour_points".
std::string FigureName(std::string name)
{
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
}

}

void AddFigure(const std::string& name, double value, const std::string& unit)
{
    ExtraFigures().emplace_back(name, value, unit);
}

void AddRatio(const std::string& label, double value, const std::string& op, double goal)
{
    ExtraRatios().push_back({label, value, op, goal});
}

int RunAndReport(int argc, char** argv, const std::vector<RatioSpec>& ratios)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv. Anything left makes the program return 1
    // before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const auto& [name, r] : reporter.results) {
        std::printf("figure: %s = %.4f ms\n", FigureName(name).c_str(), r.msPerIteration);
        if (r.itemsPerSecond > 0)
            std::printf("figure: %s_rate = %.1f items/s\n", FigureName(name).c_str(), r.itemsPerSecond);
    }
    for (const auto& [name, value, unit] : ExtraFigures())
        std::printf("figure: %s = %.4f %s\n", FigureName(name).c_str(), value, unit.c_str());
    for (const RatioSpec& want : ratios) {
        auto ours = reporter.results.find(want.ours);
        // Budget mode applies only with no peer and a positive budget: ours divided by the budget,
        // so 12 ms against 10 ms prints 1.200.
        if (want.peer.empty() && want.budgetMs > 0) {
            if (ours == reporter.results.end() || ours->second.msPerIteration <= 0)
                std::printf("ratio: %s = n/a (goal %s %g)\n", FigureName(want.label).c_str(), want.op.c_str(), want.goal);
            else
                std::printf("ratio: %s = %.3f (goal %s %g)\n", FigureName(want.label).c_str(),
                            ours->second.msPerIteration / want.budgetMs, want.op.c_str(), want.goal);
            continue;
        }
        auto peer = reporter.results.find(want.peer);
        // A missing run or a zero time prints n/a instead of dividing by zero.
        if (ours == reporter.results.end() || peer == reporter.results.end() ||
            ours->second.msPerIteration <= 0 || peer->second.msPerIteration <= 0) {
            std::printf("ratio: %s = n/a (goal %s %g)\n", FigureName(want.label).c_str(), want.op.c_str(), want.goal);
            continue;
        }
        // For rates the peer's time goes on top, so higher is better. With ours at 8 ms and the
        // peer at 10 ms, a rate prints 1.250 and a time prints 0.800.
        const double ratio = want.rate ? peer->second.msPerIteration / ours->second.msPerIteration
                                       : ours->second.msPerIteration / peer->second.msPerIteration;
        std::printf("ratio: %s = %.3f (goal %s %g)\n", FigureName(want.label).c_str(), ratio, want.op.c_str(), want.goal);
    }
    for (const HandRatio& r : ExtraRatios()) {
        if (r.value < 0)
            std::printf("ratio: %s = n/a (goal %s %g)\n", FigureName(r.label).c_str(), r.op.c_str(), r.goal);
        else
            std::printf("ratio: %s = %.3f (goal %s %g)\n", FigureName(r.label).c_str(), r.value, r.op.c_str(), r.goal);
    }
    std::fflush(stdout);
    return 0;
}

}
