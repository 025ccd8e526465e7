// sndfile_memory.cpp — the virtual I/O that lets libsndfile read bytes in
// memory, and its MP3 decoder kept quiet.
#include "platform/sound/sndfile_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kit_internal.h"

// (The web build links a libmpg123 built without messages instead: a static
// link has no dynamic linker to stand in front of the library's call.)
#ifndef __EMSCRIPTEN__
#include <dlfcn.h>

// The plain names of libmpg123's calls, whatever the file offset size.
#define MPG123_NO_LARGENAME
#include <mpg123.h>

// libsndfile decodes MP3 through libmpg123, which prints its notes on a
// damaged stream ("Giving up searching valid MPEG header ...") straight to
// stderr, and libsndfile has no switch for them. This definition stands in
// for libmpg123's own open call (the dynamic linker finds the program's
// definition first): it makes each stream quiet unless the program asked for
// the platform libraries' output, then opens it with the library's call.
extern "C" int mpg123_open_handle(mpg123_handle* handle, void* io) {
    using Open = int (*)(mpg123_handle*, void*);
    static const Open library_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "mpg123_open_handle"));
    if (!library_open) return MPG123_ERR;
    if (!kit_verbose()) mpg123_param2(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    return library_open(handle, io);
}
#endif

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
