#pragma once
#include <string>
#include <vector>

namespace ombrelix::bench {

// How one of our benchmarks compares with its peer. Both are Google Benchmark names;
// the ratio is ours / peer of the real time per iteration, or peer / ours when the goal
// is a rate (higher is better).
struct RatioSpec {
    std::string label;
    std::string ours;
    std::string peer;
    std::string op;     // "<=" for times, ">=" for rates
    double goal = 1.0;
    bool rate = false;
    // With no peer: ours against this fixed time, in ms (a time budget).
    double budgetMs = 0.0;
};

// Extra figure printed after the runs (for example an open time measured by hand).
void AddFigure(const std::string& name, double value, const std::string& unit);

// A comparison measured by hand (for example a memory peak against a size), printed
// with the ratio lines; a negative value prints as not measured.
void AddRatio(const std::string& label, double value, const std::string& op, double goal);

// Runs the registered benchmarks, then prints one "figure:" line per benchmark (time per
// iteration in ms, and items/s where set) and one "ratio:" line per comparison.
int RunAndReport(int argc, char** argv, const std::vector<RatioSpec>& ratios);

}
