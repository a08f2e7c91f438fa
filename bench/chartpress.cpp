// The map packer over a generated system of 1,000 entities (a star, planets
// and their stations) against a plain loop over every pair of the same
// number of positions, twice, as the packer's two spacing passes run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/chartpress/Chartpress.h"

namespace
{
// Shared by both benchmarks, so the loop over pairs always matches the generated system in size.
constexpr int entity_count = 1000;

// Builds one tab-separated line: five leading columns, then count fields that are "0" unless
// listed. Column numbers start at 1 and must not exceed count; {2, "700000"} lands in fields[1].
// Every field, the last included, is followed by a tab before the line end.
std::string Line(int index, int parent, int type, const std::string& name, int count,
                 const std::vector<std::pair<int, std::string>>& columns)
{
    std::vector<std::string> fields(size_t(count), "0");
    for (const auto& [column, value] : columns) {
        fields[size_t(column - 1)] = value;
    }
    std::string line =
        std::to_string(index) + "\t" + std::to_string(parent) + "\t" + std::to_string(type) + "\tl\t" + name + "\t";
    for (const std::string& field : fields) {
        line += field + "\t";
    }
    return line + "\r\n";
}

// Built by appending: g++ 12 takes "literal" + std::string for an overlapping copy.
std::string Named(const char* prefix, long number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// Writes db.txt into a folder named after the process id, so concurrent runs keep apart. The
// stream closes on return, which puts the whole file on disk before the packer opens it.
std::filesystem::path WriteSystem()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / Named("tarn_chartpress_bench_", ::getpid());
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / "db.txt", std::ios::binary);
    out << Line(0, 0, 0, "sun", 34, {{1, "1"}, {2, "700000"}, {31, "Star G0_V"}});
    for (int i = 1; i < entity_count; ++i) {
        if (i % 3 == 0) {
            out << Line(i, i - 1, 1, Named("s", i), 102,
                        {{1, "1"}, {3, "2"}, {57, "1"}, {58, "100"}, {64, std::to_string(i % 360)}});
        } else {
            out << Line(i, 0, 0, Named("p", i), 34,
                        {{1, "2"}, {2, "1000"}, {3, std::to_string(0.5 + i * 0.01)}, {33, std::to_string(i % 360)}});
        }
    }
    return folder;
}

void BM_Chartpress(benchmark::State& state)
{
    const std::filesystem::path folder = WriteSystem();
    const std::string database = (folder / "db.txt").string();
    const std::string map = (folder / "out.map").string();
    // These pointers borrow from database and map, which must stay alive through the loop.
    const char* const arguments[] = {"chartpress", database.c_str(), map.c_str()};
    // The packer's report goes nowhere while it runs.
    std::fflush(stdout);
    // Keeps the real standard output so that it can be put back after each run.
    const int saved = ::dup(1);
    std::FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        ::dup2(::fileno(null), 1);
        benchmark::DoNotOptimize(KChartpressMain(3, arguments));
        // Must come before descriptor 1 is restored, or buffered report text would come out among
        // the benchmark results.
        std::fflush(stdout);
        ::dup2(saved, 1);
    }
    std::fclose(null);
    ::close(saved);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Chartpress)->Unit(benchmark::kMillisecond);

void BM_PairLoop(benchmark::State& state)
{
    // A fixed seed gives the same positions on every run.
    std::mt19937 random(1);
    std::uniform_real_distribution<double> spread(-1e12, 1e12);
    std::vector<double> positions(size_t(entity_count) * 3);
    for (double& p : positions) {
        p = spread(random);
    }
    for (auto _ : state) {
        // Larger than any possible distance, which stays below about 3.5e12 for these coordinates.
        double nearest = 1e300;
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < size_t(entity_count); ++i) {
                // Stopping below i visits each pair once and never compares a position with
                // itself: 499,500 pairs a pass, 999,000 for both.
                for (size_t j = 0; j < i; ++j) {
                    const double x = positions[i * 3] - positions[j * 3],
                                 y = positions[i * 3 + 1] - positions[j * 3 + 1],
                                 z = positions[i * 3 + 2] - positions[j * 3 + 2];
                    nearest = std::fmin(nearest, std::sqrt(x * x + y * y + z * z));
                }
            }
        }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_PairLoop)->Unit(benchmark::kMillisecond);
}  // namespace
