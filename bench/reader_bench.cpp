// The record of pages read: reading it back (at the first page end or the
// first Ctrl of a run) and writing it (at most once a second), for a typical
// game and for a record at its cap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "harness/scenario.h"
#include "text/read_record.h"
#include "text/page_loop.h"

namespace {

// Every page start of a script marked, one page every 60 cells.
void mark_script(ReadRecord& r, const char* path, int cells) {
    for (int cell = 1; cell <= cells; cell += 60) read_record_add(r, path, cells, cell);
}

// A game of two long scripts, or as many full scripts as the cap allows.
ReadRecord sample(bool at_cap) {
    ReadRecord r;
    char path[32];
    const int scripts = at_cap ? 1000 : 2;
    for (int i = 0; i < scripts; ++i) {
        std::snprintf(path, sizeof path, "data/%08d.txt", i);
        if (!read_record_add(r, path, 100000, 100000)) break;
        mark_script(r, path, 100000);
    }
    return r;
}

void BM_ParseReadRecord(benchmark::State& state) {
    const std::vector<uint8_t> bytes = serialize_read_record(sample(state.range(0) != 0));
    for (auto _ : state) {
        ReadRecord r;
        benchmark::DoNotOptimize(parse_read_record(bytes.data(), bytes.size(), r));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ParseReadRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The first use in a run: read.dat through the kit's file reading, parsed.
void BM_LoadReadRecordFromDisk(benchmark::State& state) {
    Scenario s;
    const std::vector<uint8_t> bytes = serialize_read_record(sample(state.range(0) != 0));
    s.write(std::string(read_record_path()).substr(s.dir().string().size() + 1),
            std::string(bytes.begin(), bytes.end()));
    for (auto _ : state) {
        reset_read_record_state();
        page_top_pos = 1;
        benchmark::DoNotOptimize(current_page_read());
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadReadRecordFromDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One write: serialised, then replaced atomically (temporary, flush, rename).
void BM_WriteReadRecord(benchmark::State& state) {
    Scenario s;
    read_record = sample(state.range(0) != 0);
    read_record_loaded = true;
    read_record_path();
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = serialize_read_record(read_record);
        benchmark::DoNotOptimize(kit_write_file(read_record_path().c_str(), bytes.data(), int(bytes.size())));
    }
}
BENCHMARK(BM_WriteReadRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
