// frame_movie.h — the frames of one transition as an animated WebP.
#pragma once

#include <string>

#include "tools/proof/pictures.h"

struct WebPAnimEncoder;

class FrameMovie {
public:
    FrameMovie() = default;
    ~FrameMovie();
    FrameMovie(const FrameMovie&) = delete;
    FrameMovie& operator=(const FrameMovie&) = delete;

    // Adds a frame shown from time_ms on (times only grow). The first frame
    // sets the movie's size; frames of another size are left out.
    void add(const Picture& frame, int time_ms);
    int frames() const { return frames_; }
    // Writes the movie, its last frame lasting until end_ms. False when
    // there is nothing to write or the file cannot be written.
    bool finish(const std::string& path, int end_ms);

private:
    WebPAnimEncoder* encoder_ = nullptr;
    int w_ = 0, h_ = 0;
    int frames_ = 0;
    int last_ms_ = 0;
    bool failed_ = false;
};
