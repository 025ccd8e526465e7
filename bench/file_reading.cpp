// The kit's file reading as the engine uses it: a whole script byte by byte
// with a seek before every read, and save files line by line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kit/temp_dir.h"
#include "platform/kit.h"

namespace {

// About the size of a full script: 100,000 two-byte characters with line ends.
std::string script_bytes() {
    std::string s;
    for (int i = 0; i < 100000; ++i) {
        s += "\x82\xA0";
        if (i % 20 == 19) s += "\r\n";
    }
    return s;
}

void BM_ReadScriptByteBySeek(benchmark::State& state) {
    TempDir dir;
    std::string path = dir.write("script.txt", script_bytes());
    int size = kit_file_size(path.c_str());
    for (auto _ : state) {
        int h = kit_file_open(path.c_str());
        unsigned sum = 0;
        for (int offset = 0; offset < size; ++offset) {
            kit_file_seek(h, offset);
            sum += unsigned(kit_file_read_byte(h));
        }
        kit_file_close(h);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_ReadScriptByteBySeek)->Unit(benchmark::kMillisecond);

void BM_ReadSaveListLines(benchmark::State& state) {
    TempDir dir;
    std::string list;
    for (int i = 1; i <= 29999; ++i) list += std::to_string(i * 20) + "\r\n";
    std::string path = dir.write("save_list_01.txt", list);
    for (auto _ : state) {
        int h = kit_file_open(path.c_str());
        char line[30];
        int total = 0;
        while (kit_file_read_line(line, 30, h) != -1) total += kit_parse_int(line);
        kit_file_close(h);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadSaveListLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
