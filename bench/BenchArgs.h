// The arguments every bench runs Google Benchmark with: its own, plus
// repetitions (unless given) run interleaved in random order and reported as
// aggregates, so each ratio is one of medians.
#pragma once

#include <string>
#include <vector>

class BenchArgs {
public:
    BenchArgs(int argc, char** argv, int repetitions) : m_args(argv, argv + argc) {
        bool haveReps = false;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) haveReps = true;
        if (!haveReps) m_extra.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
        m_extra.push_back("--benchmark_enable_random_interleaving=true");
        m_extra.push_back("--benchmark_report_aggregates_only=true");
        for (std::string& e : m_extra) m_args.push_back(e.data());
        m_argc = static_cast<int>(m_args.size());
        m_args.push_back(nullptr);
    }
    int* Argc() { return &m_argc; }
    char** Argv() { return m_args.data(); }

private:
    std::vector<std::string> m_extra;
    std::vector<char*> m_args;
    int m_argc = 0;
};
