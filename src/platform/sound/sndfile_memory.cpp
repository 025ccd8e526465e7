// sndfile_memory.cpp — the virtual I/O that lets libsndfile read bytes in
// memory (its MP3 decoder is kept quiet by mpg123_quiet.cpp).
#include "platform/sound/sndfile_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kit_internal.h"

namespace {

SndFile::Stream& stream(void* user) { return *static_cast<SndFile::Stream*>(user); }

sf_count_t vio_length(void* user) { return stream(user).size; }
sf_count_t vio_tell(void* user) { return stream(user).pos; }
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
    SndFile::Stream& s = stream(user);
    sf_count_t base = whence == SEEK_CUR ? s.pos : whence == SEEK_END ? s.size : 0;
    if (offset < -base || offset > s.size - base) return -1;
    s.pos = base + offset;
    return s.pos;
}
sf_count_t vio_read(void* out, sf_count_t count, void* user) {
    SndFile::Stream& s = stream(user);
    const sf_count_t n = std::clamp<sf_count_t>(s.size - s.pos, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(out, s.data + s.pos, size_t(n));
    s.pos += n;
    return n;
}
sf_count_t vio_write(const void*, sf_count_t, void*) { return 0; }

SF_VIRTUAL_IO memory_io = {vio_length, vio_seek, vio_read, vio_write, vio_tell};

}  // namespace

SndFile::SndFile(const uint8_t* data, size_t size)
    : stream_{data, sf_count_t(size), 0}, file_(sf_open_virtual(&memory_io, SFM_READ, &info_, &stream_)) {}

SndFile::~SndFile() {
    if (file_) sf_close(file_);
}
