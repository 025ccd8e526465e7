// frame_movie.cpp — animated WebP through libwebp's animation encoder.
#include "tools/proof/frame_movie.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdio>

namespace {

// Lossy, quick: these movies are for looking at a transition, not keeping it.
constexpr float movie_quality = 75.0f;
constexpr int movie_method = 1;

bool frame_config(WebPConfig& config) {
    // Fails when the libwebp in use does not match the headers this was built with.
    if (!WebPConfigInit(&config)) return false;
    config.quality = movie_quality;
    config.method = movie_method;
    config.thread_level = 0;  // one thread, so every run gives the same bytes
    return WebPValidateConfig(&config) != 0;
}

}  // namespace

FrameMovie::~FrameMovie() {
    if (encoder_) WebPAnimEncoderDelete(encoder_);
}

void FrameMovie::add(const Picture& frame, int time_ms) {
    // A failure is final: later frames are ignored and finish returns false.
    if (failed_ || frame.w <= 0 || frame.h <= 0) return;
    if (!encoder_) {
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options)) {
            failed_ = true;
            return;
        }
        encoder_ = WebPAnimEncoderNew(frame.w, frame.h, &options);
        if (!encoder_) {
            failed_ = true;
            return;
        }
        w_ = frame.w;
        h_ = frame.h;
    }
    // Times must strictly grow: of frames at 0, 16 and 16 the third is dropped. The frames_ test
    // lets a first frame at 0 in, as last_ms_ also starts at 0.
    if (frame.w != w_ || frame.h != h_ || (frames_ > 0 && time_ms <= last_ms_)) return;
    WebPConfig config;
    WebPPicture picture;
    if (!frame_config(config) || !WebPPictureInit(&picture)) {
        failed_ = true;
        return;
    }
    // Must be set before WebPPictureAlloc, which allocates the argb plane only when asked to.
    picture.use_argb = 1;
    picture.width = w_;
    picture.height = h_;
    if (!WebPPictureAlloc(&picture)) {
        failed_ = true;
        return;
    }
    for (int y = 0; y < h_; ++y) {
        const uint32_t* src = &frame.px[size_t(y) * size_t(w_)];
        // The stride counts pixels and may exceed the width, while the source rows are packed.
        uint32_t* dst = picture.argb + size_t(y) * size_t(picture.argb_stride);
        for (int x = 0; x < w_; ++x) dst[x] = src[x] | 0xFF000000u;  // shown opaque
    }
    if (!WebPAnimEncoderAdd(encoder_, &picture, time_ms, &config)) failed_ = true;
    else {
        ++frames_;
        last_ms_ = time_ms;
    }
    WebPPictureFree(&picture);
}

bool FrameMovie::finish(const std::string& path, int end_ms) {
    if (failed_ || !encoder_ || frames_ == 0) return false;
    // The last frame needs some duration: with it at 300 and end_ms 300, the end becomes 301.
    if (end_ms <= last_ms_) end_ms = last_ms_ + 1;
    // A null frame tells the encoder that no more follow, and its time ends the last one.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, end_ms, nullptr)) return false;
    WebPData data;
    WebPDataInit(&data);
    bool ok = WebPAnimEncoderAssemble(encoder_, &data) != 0;
    if (ok) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ok = file && std::fwrite(data.bytes, 1, data.size, file) == data.size;
        // Buffered bytes may fail only at closing, so this counts as a write error, and the
        // incomplete file is removed below.
        if (file && std::fclose(file) != 0) ok = false;
        if (!ok) std::remove(path.c_str());
    }
    WebPDataClear(&data);
    return ok;
}
