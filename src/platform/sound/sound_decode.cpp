// sound_decode.cpp — RIFF WAVE and MP3 (MPEG Layer III) files, recognised by
// their first bytes, checked by libsndfile decoding them once from memory,
// and kept as their bytes.
//
// libsndfile opens any format it knows, whatever the file is called; the kit
// plays only the two the program names, so every other is refused before
// libsndfile sees it. Loading decodes the whole file without keeping a
// sample: a file that does not decode fails here, not when it plays, and the
// frames counted are exactly what every voice will decode later. A WAV whose
// samples the kit can read straight from the bytes is checked against
// libsndfile sample for sample on the way, and then plays without it.
#include "platform/sound/sound_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/files/media_file.h"
#include "platform/sound/sndfile_memory.h"

namespace {

// Rates outside these are no sound anyone recorded; a header that claims one
// would otherwise hold a wait for hours.
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 768000;
// Bytes of the file two window-sized blocks may read at most for the sound to
// be decoded on the audio thread. Audio needs a few kilobytes for them (MP3)
// up to tens of kilobytes (WAV codings); libmpg123 passes tags and junk inside
// a stream at about 20 ns a byte, so 256 KiB costs some 5 ms of a 21 ms
// callback at worst.
constexpr sf_count_t EVEN_BLOCK_BYTES = 256 << 10;

enum class SoundFormat { unknown, wav, mp3 };

uint32_t syncsafe(const uint8_t* p) { return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F); }
uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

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

// Where a WAV keeps uncompressed samples the kit can convert itself: the
// coding named by its "fmt " chunk and the span of its "data" chunk (cut at
// the end of the file). Codec sndfile when there is none.
struct WavData {
    SoundCodec codec = SoundCodec::sndfile;
    int channels = 0;
    size_t offset = 0;
    int64_t frames = 0;
};

WavData find_wav_data(const uint8_t* d, size_t n) {
    constexpr uint32_t TAG_PCM = 1, TAG_FLOAT = 3, TAG_EXTENSIBLE = 0xFFFE;
    constexpr size_t RIFF_HEADER = 12, CHUNK_HEADER = 8, FMT_SIZE = 16, FMT_EXTENSIBLE_SIZE = 40, SUBFORMAT_AT = 24;
    WavData wav;
    uint32_t tag = 0, bits = 0;
    bool have_fmt = false;
    for (size_t at = RIFF_HEADER; n - at >= CHUNK_HEADER;) {
        const uint8_t* chunk = d + at;
        const size_t body = at + CHUNK_HEADER, size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= FMT_SIZE && n - body >= FMT_SIZE) {
            tag = le16(d + body);
            wav.channels = int(le16(d + body + 2));
            bits = le16(d + body + 14);
            if (tag == TAG_EXTENSIBLE && size >= FMT_EXTENSIBLE_SIZE && n - body >= FMT_EXTENSIBLE_SIZE)
                tag = le16(d + body + SUBFORMAT_AT);
            have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_fmt || wav.channels < 1) break;
            SoundCodec codec = SoundCodec::sndfile;
            if (tag == TAG_PCM && bits == 8) codec = SoundCodec::pcm_u8;
            if (tag == TAG_PCM && bits == 16) codec = SoundCodec::pcm_16;
            if (tag == TAG_PCM && bits == 24) codec = SoundCodec::pcm_24;
            if (tag == TAG_PCM && bits == 32) codec = SoundCodec::pcm_32;
            if (tag == TAG_FLOAT && bits == 32) codec = SoundCodec::float_32;
            if (tag == TAG_FLOAT && bits == 64) codec = SoundCodec::float_64;
            if (codec == SoundCodec::sndfile) break;
            wav.codec = codec;
            wav.offset = body;
            wav.frames = int64_t(std::min(size, n - body) / (size_t(sample_bytes(codec)) * wav.channels));
            break;
        }
        if (size > n - body) break;
        at = body + size + (size & 1);  // chunks start at even offsets
        if (at > n) break;
    }
    return wav;
}

void fail(std::string* why, const char* text) {
    if (why) *why = text;
}

bool format_matches(SoundFormat sniffed, int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    if (sniffed == SoundFormat::wav) return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    return major == SF_FORMAT_MPEG && (format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III;
}

// Checks and measures the sound in `sound->file` and fills in its facts.
bool measure(SoundData& sound, std::string* why) {
    const uint8_t* data = sound.file.data();
    const size_t size = sound.file.size();
    if (!data || size == 0) return fail(why, "empty file"), false;
    const SoundFormat format = sniff(data, size);
    if (format == SoundFormat::unknown) return fail(why, "not a RIFF WAVE or MP3 (MPEG Layer III) sound"), false;
    SndFile file(data, size);
    const SF_INFO& info = file.info();
    if (!file.get() || !format_matches(format, info.format) || info.channels < 1)
        return fail(why, "sound cannot be decoded"), false;
    if (info.samplerate < MIN_RATE || info.samplerate > MAX_RATE)
        return fail(why, "sound rate out of range (1000 to 768000 frames a second)"), false;
    // Playing time, not frames: 30 minutes at 1000 frames a second is as long
    // as 30 minutes at 48000. A length the header cannot tell is counted below.
    const long long limit_frames = (long long)MAX_SOUND_SECONDS * info.samplerate;
    const bool length_known = info.frames >= 0 && info.frames < SF_COUNT_MAX;
    if (length_known && info.frames > limit_frames) return fail(why, "sound longer than 30 minutes"), false;

    // The frame count of the header is not trusted: a truncated file has
    // fewer, so decoding goes on until the decoder gives no more.
    WavData wav = format == SoundFormat::wav ? find_wav_data(data, size) : WavData{};
    bool direct = wav.codec != SoundCodec::sndfile && wav.channels == info.channels;
    // Decoded in the blocks a voice's window takes, with the bytes each reads
    // counted: what any read of a window's worth costs is bounded by two of them.
    const long chunk = SOUND_WINDOW_FRAMES;
    std::vector<float> decoded(size_t(chunk) * info.channels), converted(direct ? decoded.size() : 0);
    long long total = 0;
    sf_count_t last_block_bytes = 0, worst_two_blocks = 0;
    while (true) {
        const sf_count_t before = file.position();
        const sf_count_t got = sf_readf_float(file.get(), decoded.data(), chunk);
        const sf_count_t block_bytes = file.position() - before;
        worst_two_blocks = std::max(worst_two_blocks, last_block_bytes + block_bytes);
        last_block_bytes = block_bytes;
        if (got <= 0) break;
        if (direct && total + got <= wav.frames) {
            const size_t samples = size_t(got) * info.channels;
            const size_t frame_bytes = size_t(sample_bytes(wav.codec)) * info.channels;
            convert_samples(wav.codec, data + wav.offset + size_t(total) * frame_bytes, samples, converted.data());
            direct = std::memcmp(converted.data(), decoded.data(), samples * sizeof(float)) == 0;
        } else {
            direct = false;
        }
        total += got;
        if (total > limit_frames) return fail(why, "sound longer than 30 minutes"), false;
    }
    if (total == 0) return fail(why, "sound holds no frame"), false;

    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.frame_count = total;
    sound.codec = direct && total == wav.frames ? wav.codec : SoundCodec::sndfile;
    sound.data_offset = sound.codec == SoundCodec::sndfile ? 0 : wav.offset;
    sound.uneven = sound.codec == SoundCodec::sndfile && worst_two_blocks > EVEN_BLOCK_BYTES;
    return true;
}

}  // namespace

std::shared_ptr<SoundData> decode_sound_from_memory(const uint8_t* data, size_t size, std::string* why) {
    try {
        auto sound = std::make_shared<SoundData>();
        if (size > 0) {
            if (!data || !sound->file.reserve(size)) return fail(why, "out of memory"), nullptr;
            std::memcpy(sound->file.data(), data, size);
            sound->file.set_size(size);
        }
        if (!measure(*sound, why)) return nullptr;
        return sound;
    } catch (const std::bad_alloc&) {
        return fail(why, "out of memory while decoding"), nullptr;
    }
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
        auto sound = std::make_shared<SoundData>();
        if (!file.read_all(sound->file)) {
            report_refused(path, "sound file cannot be read whole");
            return nullptr;
        }
        std::string why;
        if (!measure(*sound, &why)) {
            report_refused(path, why.c_str());
            return nullptr;
        }
        return sound;
    } catch (const std::bad_alloc&) {
        report_refused(path, "out of memory while decoding");
        return nullptr;
    }
}
