// What taking in a phone's unsent requests costs at start, up to the bound a start reads each of its files to
// (8 MiB, the bound being 4 KiB more): the journal read alone (its lines checked and its records held), the
// whole load of the journal (its records parsed, replayed and folded, as a start does before it sends
// anything), and a Device's database started on a request list and a journal each at that size, as the
// launch starts it (offline: the requests restored, none sent), or on a cache at its own limit (8 MiB, one
// location of as many small notes as fit, restored to answer offline). Each reports the records it took in and the
// process's peak resident memory (the whole run's: run one size alone, with --benchmark_filter, for its own).
// The records are a small note's put each, the most records a file of that size holds. And a cloud log of
// one unbroken line that begins as a record does (sixteen hex digits and a space, then zeros), which is held
// only as far as its start: its time and peak memory stay those of reading the file through.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/detail/client_cache.h"
#include "platform/cloud/database/detail/journal_file.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/nested_json.h"
#include "tests/support/test_world.h"

namespace {

using platform::cloud::DatabaseClientCache;
using platform::cloud::JournalFile;

// What a start reads of each of the phone's request files.
constexpr uint64_t kBound = DatabaseClientCache::maxFileBytes(DatabaseClientCache::kDefaultMaxUnsentBytes);

// A folder of its own under the system's temporary one, removed with it.
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("kept_journal_bench_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

// The message of request n: a note put at a path of its own.
std::string putOf(int64_t n) {
    const std::string number = std::to_string(n);
    return R"({"data":{"text":"note )" + number + R"("},"path":"/notes/n)" + number + R"(","requestId":)" + number + R"(,"type":"put"})";
}

// A journal of whole records of requests made, from number first on, of at most mib MiB (and as many records
// as fit); answers the number after the last.
int64_t writeJournal(const std::filesystem::path& file, int64_t mib, int64_t first) {
    std::ofstream out(file, std::ios::trunc | std::ios::binary);
    uint64_t written = 0;
    for (int64_t n = first;; ++n) {
        const std::string line = tandivo::test::journalLineOf(R"({"made":)" + putOf(n) + R"(,"sequence":)" + std::to_string(n) + "}");
        if (written + line.size() > uint64_t(mib) << 20) return n;
        out << line;
        written += line.size();
    }
}

// A request list of requests 1, 2, ... of at most mib MiB (and as many as fit); answers the number after the last.
int64_t writeList(const std::filesystem::path& file, int64_t mib) {
    const auto record = [](int64_t n) { return nlohmann::json{{"key", n}, {"message", nlohmann::json::parse(putOf(n))}}; };
    uint64_t size = 4096;  // room for the head and end
    int64_t count = 0;
    while ((size += platform::checkedRecordLine(record(count + 1)).size() + 2) <= uint64_t(mib) << 20) ++count;
    std::ofstream(file, std::ios::trunc | std::ios::binary)
        << platform::checkedListText({{"sequence", count}}, "requests", size_t(count), [&](size_t i) { return record(int64_t(i) + 1); });
    return count + 1;
}

// A journal of about mib MiB in a folder of its own, its owners' log lines kept quiet.
struct GrownJournal {
    platform::LogCapture quiet;
    Folder folder;
    std::filesystem::path file;
    int64_t records = 0;
    GrownJournal(int64_t mib, const std::string& name) : file(folder.path / name) { records = writeJournal(file, mib, 1) - 1; }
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
BENCHMARK(ReadJournal)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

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
BENCHMARK(LoadRequests)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// A phone's cache of at most mib MiB: one location held whole, of notes each at a key of its own (as many as
// fit); answers how many.
int64_t writeCache(const std::filesystem::path& file, int64_t mib) {
    std::string notes;
    int64_t count = 0;
    for (;; ++count) {
        const std::string n = std::to_string(count + 1);
        const std::string note = R"("n)" + n + R"(":{"text":"note )" + n + R"("})";
        if (notes.size() + note.size() + 64 > uint64_t(mib) << 20) break;
        notes += (count == 0 ? "" : ",") + note;
    }
    std::ofstream(file, std::ios::trunc | std::ios::binary) << R"({"complete":["/notes"],"tree":{"notes":{)" << notes << R"(}},"windows":[]})";
    return count;
}

// Times a Device's database started offline on the phone's kept files (copied in as each name, the timing
// paused), as the launch starts it, until it has read them; none may be set aside.
void timeStarts(benchmark::State& state, const Folder& folder, const std::vector<std::pair<std::filesystem::path, std::string>>& files) {
    for (auto _ : state) {
        state.PauseTiming();
        const auto data = folder.path / "data", phone = data / "devices" / "phone" / "library" / "database";
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(phone);
        for (const auto& [source, name] : files) std::filesystem::copy_file(source, phone / name);
        state.ResumeTiming();
        auto world = platform::World::create(tandivo::test::TestWorld::seededOptions(data));
        auto device = world->makeDevice("phone");
        world->setReachable(*device, false);
        auto database = platform::cloud::Database::of(*device);
        if (database.setPersistenceEnabled(true)) state.SkipWithError("persistence refused");
        // Its first use restores what the files keep.
        database.reference("notes").keepSynced(true);
        world->drain();
        for (const auto& [source, name] : files) {
            if (std::filesystem::exists(phone / (name + ".damaged-1"))) state.SkipWithError("a file was set aside");
        }
    }
    state.counters["peak_MiB"] = peakResidentMiB();
}

void StartWithBothFiles(benchmark::State& state) {
    platform::LogCapture quiet;
    Folder folder;
    const auto list = folder.path / "list", log = folder.path / "log";
    const int64_t records = writeJournal(log, state.range(0), writeList(list, state.range(0))) - 1;
    timeStarts(state, folder, {{list, "requests.json"}, {log, "requests.log"}});
    state.counters["records"] = double(records);
}
BENCHMARK(StartWithBothFiles)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// A start on a cache up to its limit (8 MiB), the notes it holds as many small nodes as fit.
void StartWithCache(benchmark::State& state) {
    platform::LogCapture quiet;
    Folder folder;
    const auto cache = folder.path / "cache";
    state.counters["notes"] = double(writeCache(cache, state.range(0)));
    timeStarts(state, folder, {{cache, "cache.json"}});
}
BENCHMARK(StartWithCache)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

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
