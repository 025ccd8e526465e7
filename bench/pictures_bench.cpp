// Loading a game background (an 800 x 600 JPEG) through the kit, against its
// peer: libjpeg-turbo decoding the same bytes into a buffer made beforehand.
// Each case also counts the page faults of one load (the kernel's minor
// faults: memory handed out afresh instead of reused).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <turbojpeg.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/providers/headless/headless.h"
#include "platform/kit.h"
#include "platform/pictures/pictures.h"

namespace {

const std::string background = std::string(VELMORA_SOURCE_DIR) + "/game/data/bg_sea01.jpg";

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

struct Kit {
    Kit() {
        headless_reset();
        kit_set_graphics_mode(800, 600, 32, 60);
        kit_init();
    }
    ~Kit() { kit_end(); }
};

void report_faults(benchmark::State& state, long faults) {
    state.counters["faults_per_load"] = benchmark::Counter(double(faults) / double(state.iterations()));
}

// A first decode of the file each time: the kept pictures are forgotten before
// every load, so the load reads and decodes the file.
void BM_KitLoadImage_Background(benchmark::State& state) {
    Kit kit;
    kit_delete_image(kit_load_image(background.c_str()));  // the first load may fault its memory in
    long faults = 0;
    for (auto _ : state) {
        pictures_forget_kept();
        const long before = minor_faults();
        const int h = kit_load_image(background.c_str());
        kit_delete_image(h);
        faults += minor_faults() - before;
        if (h < 0) state.SkipWithError("the background did not load");
    }
    report_faults(state, faults);
}
BENCHMARK(BM_KitLoadImage_Background)->Unit(benchmark::kMicrosecond);

// The same file loaded again unchanged: served from the kept pictures.
void BM_KitLoadImage_BackgroundKept(benchmark::State& state) {
    Kit kit;
    for (int i = 0; i < 3; ++i) kit_delete_image(kit_load_image(background.c_str()));
    long faults = 0;
    for (auto _ : state) {
        const long before = minor_faults();
        kit_delete_image(kit_load_image(background.c_str()));
        faults += minor_faults() - before;
    }
    report_faults(state, faults);
}
BENCHMARK(BM_KitLoadImage_BackgroundKept)->Unit(benchmark::kMicrosecond);

// The peer: the bytes already in memory, the output buffer made once.
void BM_Peer_TurboJpegDecode(benchmark::State& state) {
    std::ifstream in(background, std::ios::binary);
    const std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), {});
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &subsampling, &colorspace);
    std::vector<unsigned char> pixels(size_t(w) * h * 4);
    tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, w * 4, h, TJPF_BGRX, 0);
    long faults = 0;
    for (auto _ : state) {
        const long before = minor_faults();
        if (tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, w * 4, h, TJPF_BGRX, 0) != 0)
            state.SkipWithError("libjpeg-turbo failed");
        benchmark::ClobberMemory();
        faults += minor_faults() - before;
    }
    tjDestroy(tj);
    report_faults(state, faults);
}
BENCHMARK(BM_Peer_TurboJpegDecode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
