// What taking in a phone's request journal costs at start as it grows toward its bound: the journal read
// alone (its lines checked and its records held) and the whole load of the request list and journal (the
// records parsed, replayed and folded into the list, as a start does before it sends anything), each
// reporting the records it took in and the process's peak resident memory (the whole run's: run one size
// alone, with --benchmark_filter, for its own). And a journal of one unbroken
// line that begins as a record does (sixteen hex digits and a space, then zeros), which is held only as far
// as its start: its time and peak memory stay those of reading the file through.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/cloud/database/detail/client_cache.h"
#include "platform/cloud/database/detail/journal_file.h"
#include "platform/foundation/log.h"
#include "tests/support/nested_json.h"

namespace {

using platform::cloud::DatabaseClientCache;
using platform::cloud::JournalFile;

constexpr uint64_t kBound = uint64_t(256) << 20;  // the phone journal's bound

// A folder of its own under the system's temporary one, removed with it.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kept_journal_bench_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

// A journal of whole records of requests made, each a note put at a path of its own, of at most mib MiB
// (and as many records as fit).
void writeJournal(const std::filesystem::path& file, int64_t mib, int64_t& records) {
    std::ofstream out(file, std::ios::trunc | std::ios::binary);
    uint64_t written = 0;
    for (records = 0;; ++records) {
        const std::string n = std::to_string(records + 1);
        const std::string line = tandivo::test::journalLineOf(R"({"made":{"data":{"text":"note )" + n + R"("},"path":"/notes/n)" + n +
                                                              R"(","requestId":)" + n + R"(,"type":"put"},"sequence":)" + n + "}");
        if (written + line.size() > uint64_t(mib) << 20) return;
        out << line;
        written += line.size();
    }
}

// A journal of about mib MiB in a folder of its own, its owners' log lines kept quiet.
struct GrownJournal {
    platform::LogCapture quiet;
    Folder folder;
    std::filesystem::path file;
    int64_t records = 0;
    GrownJournal(int64_t mib, const std::string& name) : file(folder.path / name) { writeJournal(file, mib, records); }
};

// The process's peak resident memory so far, in MiB.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;) {
        if (uint64_t kib = 0; word == "VmHWM:" && status >> kib) return double(kib) / 1024;
    }
    return 0;
}

void ReadJournal(benchmark::State& state) {
    const GrownJournal journal(state.range(0), "requests.log");
    for (auto _ : state) {
        auto lines = JournalFile::read(journal.file, {kBound, "bench"});
        if (!lines.ok() || lines.value->records.size() != size_t(journal.records)) state.SkipWithError("the journal did not read whole");
        benchmark::DoNotOptimize(lines);
    }
    state.counters["records"] = double(journal.records);
    state.counters["peak_MiB"] = peakResidentMiB();
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(ReadJournal)->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void LoadRequests(benchmark::State& state) {
    const GrownJournal journal(state.range(0), "grown.log");
    const auto phone = journal.folder.path / "database";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(phone);
        std::filesystem::create_directories(phone);
        std::filesystem::copy_file(journal.file, phone / "requests.log");
        state.ResumeTiming();
        DatabaseClientCache cache(phone);
        const auto saved = cache.load();
        if (saved.requests.size() != size_t(journal.records)) state.SkipWithError("not every request was taken in");
    }
    state.counters["records"] = double(journal.records);
    state.counters["peak_MiB"] = peakResidentMiB();
}
BENCHMARK(LoadRequests)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void ReadUnbrokenLine(benchmark::State& state) {
    platform::LogCapture quiet;
    Folder folder;
    const auto file = folder.path / "log";
    std::ofstream(file, std::ios::trunc) << "0123456789abcdef ";
    std::filesystem::resize_file(file, uint64_t(state.range(0)) << 20);
    for (auto _ : state) {
        auto lines = JournalFile::read(file, {uint64_t(1) << 30, "bench"});
        if (!lines.ok() || !lines.value->records.empty()) state.SkipWithError("the line was taken for a record");
    }
    state.counters["peak_MiB"] = peakResidentMiB();
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(ReadUnbrokenLine)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
