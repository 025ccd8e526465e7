// sndfile_memory.h — libsndfile reading a file held in memory.
//
// The kit reads sound files itself (regular files only, their size judged
// first) and hands the bytes to libsndfile through its virtual I/O, so the
// library never opens a path. Each SndFile keeps its own read position, so
// any number of them may decode the same bytes at once.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>

class SndFile {
public:
    // Opens the bytes for reading; get() is null when libsndfile cannot.
    // The bytes must outlive the SndFile.
    SndFile(const uint8_t* data, size_t size);
    ~SndFile();
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    SNDFILE* get() const { return file_; }
    const SF_INFO& info() const { return info_; }
    // Bytes libsndfile has read or skipped up to now: where it stands in the file.
    sf_count_t position() const { return stream_.pos; }

    // Where libsndfile reads inside the bytes, and how far they go.
    struct Stream {
        const uint8_t* data;
        sf_count_t size, pos;
    };

private:
    Stream stream_;
    SF_INFO info_{};
    SNDFILE* file_;
};
