// sound_decode.cpp — RIFF WAVE and MP3 (MPEG Layer III) files, recognised by
// their first bytes and decoded by libsndfile from memory.
//
// libsndfile opens any format it knows, whatever the file is called; the kit
// plays only the two the program names, so every other is refused before
// libsndfile sees it. The file is read by the kit (a regular file only, its
// size judged first) and handed over through libsndfile's virtual I/O, so the
// library never opens a path itself.
#include "platform/sound_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/media_file.h"

namespace {

// Rates outside these are no sound anyone recorded; a header that claims one
// would otherwise hold a wait for hours.
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 768000;

enum class SoundFormat { unknown, wav, mp3 };

uint32_t syncsafe(const uint8_t* p) { return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F); }

// The header of an MP3 frame: the sync bits, an MPEG version that exists,
// layer III, and a bit rate and a sample rate that exist. Besides MPEG-1,
// the half and quarter rates of MPEG-2 and 2.5 count: encoders (libsndfile's
// own among them) write those for 22.05 kHz and lower, and they are MP3 files.
bool mp3_frame(const uint8_t* p) {
    constexpr int VERSION_RESERVED = 1, LAYER_III = 1;
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && ((p[1] >> 3) & 0x03) != VERSION_RESERVED &&
           ((p[1] >> 1) & 0x03) == LAYER_III && (p[2] >> 4) != 0x0F && ((p[2] >> 2) & 0x03) != 0x03;
}

SoundFormat sniff(const uint8_t* d, size_t n) {
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0) return SoundFormat::wav;
    // An MP3 may open with ID3v2 tags; the first frame follows them.
    size_t i = 0;
    constexpr size_t ID3_HEADER = 10, ID3_FOOTER_FLAG = 0x10;
    while (n - i >= ID3_HEADER && std::memcmp(d + i, "ID3", 3) == 0) {
        const size_t tag = ID3_HEADER + syncsafe(d + i + 6) + ((d[i + 5] & ID3_FOOTER_FLAG) ? ID3_HEADER : 0);
        if (tag > n - i) return SoundFormat::unknown;
        i += tag;
    }
    if (n - i >= 4 && mp3_frame(d + i)) return SoundFormat::mp3;
    return SoundFormat::unknown;
}

// ---------------------------------------------------------------- libsndfile over memory

struct MemoryStream {
    const uint8_t* data;
    sf_count_t size, pos;
};

MemoryStream& stream(void* user) { return *static_cast<MemoryStream*>(user); }

sf_count_t vio_length(void* user) { return stream(user).size; }
sf_count_t vio_tell(void* user) { return stream(user).pos; }
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
    MemoryStream& s = stream(user);
    sf_count_t base = whence == SEEK_CUR ? s.pos : whence == SEEK_END ? s.size : 0;
    if (offset < -base || offset > s.size - base) return -1;
    s.pos = base + offset;
    return s.pos;
}
sf_count_t vio_read(void* out, sf_count_t count, void* user) {
    MemoryStream& s = stream(user);
    const sf_count_t n = std::clamp<sf_count_t>(s.size - s.pos, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(out, s.data + s.pos, size_t(n));
    s.pos += n;
    return n;
}
sf_count_t vio_write(const void*, sf_count_t, void*) { return 0; }

SF_VIRTUAL_IO memory_io = {vio_length, vio_seek, vio_read, vio_write, vio_tell};

class SndFile {
public:
    SndFile(const uint8_t* data, size_t size)
        : stream_{data, sf_count_t(size), 0}, file_(sf_open_virtual(&memory_io, SFM_READ, &info_, &stream_)) {}
    ~SndFile() {
        if (file_) sf_close(file_);
    }
    SndFile(const SndFile&) = delete;
    SndFile& operator=(const SndFile&) = delete;
    SNDFILE* get() const { return file_; }
    const SF_INFO& info() const { return info_; }

private:
    MemoryStream stream_;
    SF_INFO info_{};
    SNDFILE* file_;
};

float finite_or_silence(float s) { return std::isfinite(s) ? s : 0.0f; }

// Appends frames of `channels` interleaved samples as stereo: mono to both
// sides, two as they are, more folded down with the first two leading.
void append_stereo(const float* in, long frames, int channels, std::vector<float>& out) {
    for (long f = 0; f < frames; ++f) {
        const float* s = in + size_t(f) * channels;
        float l = finite_or_silence(s[0]), r = l;
        if (channels >= 2) {
            r = finite_or_silence(s[1]);
            float rest = 0;
            for (int c = 2; c < channels; ++c) rest += finite_or_silence(s[c]);
            float share = 0.5f * float(channels - 2);
            l = (l + 0.5f * rest) / (1 + share);
            r = (r + 0.5f * rest) / (1 + share);
        }
        out.push_back(l);
        out.push_back(r);
    }
}

// Samples read from the decoder at a time: a buffer small enough for the
// allocator to keep at hand between sounds.
constexpr long chunk_samples = 16384;
// More frames than a byte of any accepted encoding gives (MP3 at its lowest
// bit rate gives about 48): the most the reservation assumes.
constexpr long long max_frames_per_byte = 64;

void fail(std::string* why, const char* text) {
    if (why) *why = text;
}

bool format_matches(SoundFormat sniffed, int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (sniffed == SoundFormat::wav) return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    return major == SF_FORMAT_MPEG && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III;
}

}  // namespace

std::shared_ptr<SoundData> decode_sound_from_memory(const uint8_t* data, size_t size, std::string* why) {
    if (!data || size == 0) return fail(why, "empty file"), nullptr;
    const SoundFormat format = sniff(data, size);
    if (format == SoundFormat::unknown) return fail(why, "not a RIFF WAVE or MP3 (MPEG Layer III) sound"), nullptr;
    SndFile file(data, size);
    const SF_INFO& info = file.info();
    if (!file.get() || !format_matches(format, info.format) || info.channels < 1)
        return fail(why, "sound cannot be decoded"), nullptr;
    if (info.samplerate < MIN_RATE || info.samplerate > MAX_RATE)
        return fail(why, "sound rate out of range (1000 to 768000 frames a second)"), nullptr;
    // Playing time, not frames: 30 minutes at 1000 frames a second is as long
    // as 30 minutes at 48000. A length the header cannot tell is counted below.
    const long long limit_frames = (long long)MAX_SOUND_SECONDS * info.samplerate;
    const bool length_known = info.frames >= 0 && info.frames < SF_COUNT_MAX;
    if (length_known && info.frames > limit_frames) return fail(why, "sound longer than 30 minutes"), nullptr;

    auto sound = std::make_shared<SoundData>();
    sound->rate = info.samplerate;
    // The frame count of the header is not trusted: a truncated file has
    // fewer, so reading goes on until the decoder gives no more. Nor does it
    // size the reservation beyond what the file's bytes can decode to.
    if (length_known)
        sound->samples.reserve(size_t(std::min({(long long)info.frames, MAX_SOUND_FRAMES,
                                                (long long)size * max_frames_per_byte})) * 2);
    const long chunk = std::max(1L, chunk_samples / info.channels);
    std::vector<float> buffer(size_t(chunk) * info.channels);
    long long total = 0;
    while (true) {
        sf_count_t got = sf_readf_float(file.get(), buffer.data(), chunk);
        if (got <= 0) break;
        total += got;
        if (total > limit_frames) return fail(why, "sound longer than 30 minutes"), nullptr;
        const long long room = MAX_SOUND_FRAMES - sound->frames();
        if (room > 0) append_stereo(buffer.data(), long(std::min<long long>(got, room)), info.channels, sound->samples);
    }
    if (total == 0) return fail(why, "sound holds no frame"), nullptr;
    sound->samples.shrink_to_fit();
    return sound;
}

std::shared_ptr<SoundData> decode_sound(const char* path) {
    if (!path) return nullptr;
    try {
        MediaFile file;
        switch (file.open(path, MAX_SOUND_FILE_BYTES)) {
            case MediaOpen::ok: break;
            case MediaOpen::missing: return nullptr;
            case MediaOpen::not_regular: report_refused(path, "not a regular file"); return nullptr;
            case MediaOpen::empty: report_refused(path, "empty file"); return nullptr;
            case MediaOpen::too_large: report_refused(path, "sound file over 64 MB"); return nullptr;
        }
        ByteBuffer bytes;
        if (!file.read_all(bytes)) {
            report_refused(path, "sound file cannot be read whole");
            return nullptr;
        }
        std::string why;
        auto sound = decode_sound_from_memory(bytes.data(), bytes.size(), &why);
        if (!sound) report_refused(path, why.c_str());
        return sound;
    } catch (const std::bad_alloc&) {
        report_refused(path, "out of memory while decoding");
        return nullptr;
    }
}
