#pragma once
// The report every benchmark program ends with: after the library's own
// console output, one line per benchmark with its median (over the
// repetitions, or its single run), the baseline measured in the same run and
// the ratio of the two times, so scripts/bench can put every program into one
// table. The programs end with FSCV_BENCHMARK_MAIN(rules) (or call
// RunBenchmarksAndReport from a main of their own).
//
// A rule names a benchmark (its function, or function/arguments) and its
// baseline; a baseline named by function takes the benchmark's arguments when
// one with those exists. A rule with an empty baseline marks a benchmark that
// serves as a baseline of its own. Report lines, tab-separated:
//   row <name> <median> <unit> <baseline> <baseline median> <unit> <ratio> <counters>
// with "-" for what does not apply; times are real times for benchmarks that
// measure real or manual time, the process's CPU time for those that measure
// that, the thread's CPU time otherwise. Names leave out the iteration,
// repetition and time-kind parts, but for process time.
//
// Before the rows come the processor, its model and vector extensions, and the
// vector path (core/VectorPath.h): the one in use and the one the program takes
// by itself:
//   processor <model> <extensions>
//   path <in use> <own>
// With --fscv_vector_paths a program only prints the names of the paths this
// processor runs, one a line (scripts/bench runs it once on each).
//
// The console output follows --benchmark_color (and
// --benchmark_counters_tabular) as the library's own reporter does.

#include "core/VectorPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fscv::bench {

struct BaselineRule
{
    std::string benchmark;
    std::string baseline; // empty: the benchmark is a baseline itself
    // A second baseline: its ratio joins the counters as "x_<name>=<ratio>x".
    std::string alsoAgainst = {};
};

namespace detail {

struct Figure
{
    std::string name;
    std::string function;
    double time = 0.0; // in `unit`
    benchmark::TimeUnit unit = benchmark::kNanosecond;
    std::string counters;
    bool fromMedian = false;
};

inline std::string NameOf(const benchmark::BenchmarkName& name)
{
    std::string out = name.function_name;
    if (!name.args.empty())
        out += "/" + name.args;
    if (name.time_type.find("process_time") != std::string::npos)
        out += "/process_time";
    return out;
}

// The time a benchmark is judged by: the real time it asked for, but the CPU
// time of the whole process when it measures that.
inline bool MeasuresRealTime(const benchmark::BenchmarkName& name)
{
    if (name.time_type.find("process_time") != std::string::npos)
        return false;
    return name.time_type.find("real_time") != std::string::npos
        || name.time_type.find("manual_time") != std::string::npos;
}

// Four significant digits, without an exponent.
inline std::string Number(double value)
{
    char text[64];
    if (value >= 1000.0 || value <= -1000.0)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

inline std::string CountersOf(const benchmark::UserCounters& counters)
{
    std::string out;
    for (const auto& [name, counter] : counters) {
        out += (out.empty() ? "" : " ") + name + "=" + Number(counter.value);
    }
    return out;
}

// The library's console output, keeping each benchmark's figures.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = NameOf(run.run_name);
            auto found = index.find(name);
            if (found == index.end()) {
                found = index.emplace(name, figures.size()).first;
                Figure figure;
                figure.name = name;
                figure.function = run.run_name.function_name;
                figures.push_back(figure);
            }
            Figure& figure = figures[found->second];
            // The median of the repetitions once there is one, else the last run.
            if (figure.fromMedian && !median)
                continue;
            figure.fromMedian = median;
            figure.time = MeasuresRealTime(run.run_name) ? run.GetAdjustedRealTime()
                                                         : run.GetAdjustedCPUTime();
            figure.unit = run.time_unit;
            figure.counters = CountersOf(run.counters);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::vector<Figure> figures; // in the order they ran
    std::map<std::string, size_t> index;
};

inline bool FlagIsTrue(const std::string& value)
{
    static const char* const no[] = {"false", "no", "off", "0", "f", "n"};
    for (const char* n : no)
        if (strcasecmp(value.c_str(), n) == 0)
            return false;
    return true;
}

// The value of --flag=value (the last one given), or `absent`.
inline std::string FlagValue(int argc, char** argv, const char* flag, const char* absent)
{
    std::string value = absent;
    const std::string prefix = std::string("--") + flag;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == prefix)
            value = "true";
        else if (arg.rfind(prefix + "=", 0) == 0)
            value = arg.substr(prefix.size() + 1);
    }
    return value;
}

inline benchmark::ConsoleReporter::OutputOptions ConsoleOptions(int argc, char** argv)
{
    const std::string colour = FlagValue(argc, argv, "benchmark_color", "auto");
    bool coloured = FlagIsTrue(colour);
    if (colour == "auto") {
        const char* term = std::getenv("TERM");
        coloured = isatty(STDOUT_FILENO) && term != nullptr && std::strcmp(term, "dumb") != 0;
    }
    const bool tabular = FlagIsTrue(FlagValue(argc, argv, "benchmark_counters_tabular", "false"));
    return benchmark::ConsoleReporter::OutputOptions(
        (coloured ? benchmark::ConsoleReporter::OO_Color : 0)
        | (tabular ? benchmark::ConsoleReporter::OO_Tabular : 0));
}

inline double Seconds(const Figure& figure)
{
    return figure.time / benchmark::GetTimeUnitMultiplier(figure.unit);
}

// The rule for the figure: the one naming it with its arguments, else by function.
inline const BaselineRule* RuleOf(const Figure& figure, const std::vector<BaselineRule>& rules)
{
    const BaselineRule* rule = nullptr;
    for (const BaselineRule& r : rules) {
        if (r.benchmark == figure.name)
            return &r;
        if (rule == nullptr && r.benchmark == figure.function)
            rule = &r;
    }
    return rule;
}

// The figure of the baseline `baseline` for the figure (with the figure's
// arguments when one has them), or null.
inline const Figure* FigureOfBaseline(const Figure& figure, const std::string& baseline,
                                      const CollectingReporter& reporter)
{
    if (baseline.empty())
        return nullptr;
    const std::string args = figure.name.substr(figure.function.size());
    for (const std::string& name : {baseline + args, baseline}) {
        const auto found = reporter.index.find(name);
        if (found != reporter.index.end() && name != figure.name)
            return &reporter.figures[found->second];
    }
    return nullptr;
}

// The rule's baseline for the figure, or null (and *isBaseline when the rule
// says the figure is one).
inline const Figure* BaselineOf(const Figure& figure, const CollectingReporter& reporter,
                                const std::vector<BaselineRule>& rules, bool* isBaseline)
{
    const BaselineRule* rule = RuleOf(figure, rules);
    *isBaseline = rule != nullptr && rule->baseline.empty();
    return rule == nullptr ? nullptr : FigureOfBaseline(figure, rule->baseline, reporter);
}

// The counters, with the ratio against the rule's second baseline when it ran.
inline std::string CountersWithSecondRatio(const Figure& figure, const CollectingReporter& reporter,
                                           const std::vector<BaselineRule>& rules)
{
    std::string counters = figure.counters;
    const BaselineRule* rule = RuleOf(figure, rules);
    const Figure* second =
        rule == nullptr ? nullptr : FigureOfBaseline(figure, rule->alsoAgainst, reporter);
    if (second != nullptr && Seconds(*second) > 0.0) {
        char ratio[96];
        std::snprintf(ratio, sizeof ratio, "x_%s=%.3fx", second->name.c_str(),
                      Seconds(figure) / Seconds(*second));
        counters += (counters.empty() ? "" : " ") + std::string(ratio);
    }
    return counters;
}

inline void PrintRows(const CollectingReporter& reporter, const std::vector<BaselineRule>& rules)
{
    std::printf("\nMedians and ratios against the baselines measured in this run:\n");
    for (const Figure& figure : reporter.figures) {
        bool isBaseline = false;
        const Figure* baseline = BaselineOf(figure, reporter, rules, &isBaseline);
        // Is it anyone's baseline (also when that one did not run)?
        for (const Figure& other : reporter.figures) {
            bool otherIsBaseline = false;
            if (BaselineOf(other, reporter, rules, &otherIsBaseline) == &figure)
                isBaseline = true;
        }
        for (const BaselineRule& rule : rules)
            for (const std::string& baselineName : {rule.baseline, rule.alsoAgainst})
                if (baselineName == figure.name || baselineName == figure.function)
                    isBaseline = true;
        std::printf("row\t%s\t%s\t%s\t", figure.name.c_str(), Number(figure.time).c_str(),
                    benchmark::GetTimeUnitString(figure.unit));
        if (baseline != nullptr && Seconds(*baseline) > 0.0)
            std::printf("%s\t%s\t%s\t%.3fx", baseline->name.c_str(), Number(baseline->time).c_str(),
                        benchmark::GetTimeUnitString(baseline->unit),
                        Seconds(figure) / Seconds(*baseline));
        else
            std::printf("%s\t-\t-\t-", isBaseline ? "(baseline)" : "(no baseline)");
        const std::string counters = CountersWithSecondRatio(figure, reporter, rules);
        std::printf("\t%s\n", counters.empty() ? "-" : counters.c_str());
    }
    std::fflush(stdout);
}

// The processor's model and the vector extensions among its flags, from /proc/cpuinfo.
inline std::pair<std::string, std::string> ProcessorModelAndExtensions()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "(unknown)", extensions;
    bool haveFlags = false;
    while (std::getline(cpuinfo, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string value = line.substr(std::min(colon + 2, line.size()));
        if (line.compare(0, 10, "model name") == 0)
            model = value;
        if (line.compare(0, 5, "flags") == 0 && !haveFlags) {
            haveFlags = true;
            std::istringstream flags(value);
            std::string flag;
            while (flags >> flag) {
                if (flag == "sse2" || flag == "sse4_2" || flag == "fma" || flag == "bmi2"
                    || flag.compare(0, 3, "avx") == 0)
                    extensions += (extensions.empty() ? "" : " ") + flag;
            }
        }
        if (haveFlags && model != "(unknown)")
            break;
    }
    return {model, extensions.empty() ? "(none listed)" : extensions};
}

inline void PrintProcessorAndPath()
{
    const auto [model, extensions] = ProcessorModelAndExtensions();
    std::printf("processor\t%s\t%s\n", model.c_str(), extensions.c_str());
    std::printf("path\t%s\t%s\n", VectorPathName(VectorPathInUse()),
                VectorPathName(OwnVectorPath()));
}

} // namespace detail

// Runs the benchmarks the command line selects with the console output, then
// prints the report lines. Returns the program's exit status.
inline int RunBenchmarksAndReport(int argc, char** argv, const std::vector<BaselineRule>& rules)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fscv_vector_paths") == 0) {
            for (VectorPath path : VectorPathsOfThisProcessor())
                std::printf("%s\n", VectorPathName(path));
            return EXIT_SUCCESS;
        }
    }
    // Read before Initialize takes the library's flags out of argv.
    const auto options = detail::ConsoleOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    detail::CollectingReporter reporter(options);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    detail::PrintProcessorAndPath();
    detail::PrintRows(reporter, rules);
    return EXIT_SUCCESS;
}

} // namespace fscv::bench

#define FSCV_BENCHMARK_MAIN(...)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        return fscv::bench::RunBenchmarksAndReport(argc, argv, __VA_ARGS__);                       \
    }
