// sound_stream.h — a loaded sound kept as its file, and the decoder each voice
// runs over it.
//
// A loaded sound is its file's bytes and the facts counted when it loaded.
// Playing it decodes a little at a time: every voice owns a SoundStream, its
// own decoder over the shared bytes, which fills a small window of stereo
// float as the voice moves on. Uncompressed WAV data is converted straight
// from the bytes; every other coding goes through a libsndfile handle of the
// voice's own.
//
// Where a voice decodes: a block of any sound the loader found even (no block
// of its frames needs much more of the file than the frames themselves) is
// decoded by the mixer, on the audio thread, as the window needs it: a block
// costs tens of microseconds at most. A sound the loader found uneven (a block
// that reads through a large stretch of tags or junk: an ID3 tag of tens of
// megabytes inside an MP3 takes libmpg123 over a second to pass) is never
// decoded on the audio thread: the engine thread decodes ahead into a ring at
// every pump, and the audio thread only copies from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files/media_file.h"

// Frames a voice's window holds, and so the most one decode step gives.
constexpr int SOUND_WINDOW_FRAMES = 2048;

// How a voice turns the sound's bytes into samples.
enum class SoundCodec {
    sndfile,  // through libsndfile (MP3, and WAV codings below have no shortcut for)
    // WAV sample data read straight from the bytes, little-endian.
    pcm_u8,
    pcm_16,
    pcm_24,
    pcm_32,
    float_32,
    float_64,
};

// Bytes of one sample of a direct coding (0 for sndfile).
int sample_bytes(SoundCodec codec);

// Converts `samples` samples of a direct coding to float, exactly as
// libsndfile does (integers scaled to -1..1, floats as they are). in and out
// do not overlap.
void convert_samples(SoundCodec codec, const uint8_t* in, size_t samples, float* out);

struct SoundData {
    ByteBuffer file;          // the whole file, as read from disk
    int rate = 0;             // frames a second
    int channels = 0;         // of the file; voices fold them to stereo
    int64_t frame_count = 0;  // frames its decoder gives, counted when it loaded
    SoundCodec codec = SoundCodec::sndfile;
    size_t data_offset = 0;   // direct codings: where the first frame starts in file
    bool uneven = false;      // some block costs too much to decode on the audio thread

    int64_t frames() const { return frame_count; }
    int length_ms() const { return rate > 0 ? int(frame_count * 1000 / rate) : 0; }
    // Memory the kit holds for the sound while no voice plays it.
    size_t held_bytes() const { return sizeof(SoundData) + file.capacity(); }
};

// Frames of `channels` interleaved samples as stereo: mono to both sides, two
// as they are, more folded down with the first two leading. A sample that is
// not a finite number is silence. in and out do not overlap.
void fold_to_stereo(const float* in, int frames, int channels, float* out);

// One voice's decoder. The voice sees the sound as a sequence of stereo frames
// numbered from 0: frame_count of them, or endless when it loops, frame
// frame_count then being the first frame again. The window holds a short run
// of that sequence, decoded; cover moves it on.
class SoundStream {
public:
    // A decoder at the sound's first frame with its first frames decoded, or
    // null when it cannot be made (no memory, or libsndfile refuses the bytes).
    static std::unique_ptr<SoundStream> open(std::shared_ptr<const SoundData> sound, bool loop);
    virtual ~SoundStream() = default;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    const SoundData& sound() const { return *sound_; }
    // Frames first() to end() - 1 of the sequence, interleaved stereo.
    const float* window() const { return window_.data(); }
    int64_t first() const { return first_; }
    int64_t end() const { return first_ + window_frames_; }
    // Moves the window on so that it holds frames from..to (from <= to, and
    // from no earlier than first()). Decodes, so it costs a block at times;
    // false when the sequence ends before `to`.
    bool cover(int64_t from, int64_t to);
    // Whether cover last failed for want of frames the ring has not got yet
    // (the voice waits for them) rather than at the end of the sequence.
    bool starved() const { return starved_; }
    // Memory of the decoder's own buffers (a libsndfile handle not counted).
    size_t held_bytes() const;

    // Decoding ahead, for an uneven sound only (false for the others):
    bool decodes_ahead() const { return !ring_.empty(); }
    // Frames the ring has room for (call under the audio lock).
    int ahead_room() const;
    // Decodes up to `frames` (no more than ahead_block()) into the staging
    // block, on the engine thread outside the audio lock; the frames decoded.
    int decode_ahead(int frames);
    int ahead_block() const { return int(staging_.size() / 2); }
    // Moves the staged frames into the ring (call under the audio lock);
    // `asked` is what decode_ahead was asked for, so a short block marks the end.
    void commit_ahead(int decoded, int asked);

protected:
    SoundStream(std::shared_ptr<const SoundData> sound, bool loop);
    // Decodes up to `frames` stereo frames from where the decoder stands;
    // fewer (0 included) only where the data ends.
    virtual int decode(float* stereo, int frames) = 0;
    // Back to the first frame.
    virtual void rewind() = 0;
    // Room for one block of interleaved samples of the file's channels.
    std::vector<float> scratch_;
    int scratch_frames() const { return int(scratch_.size()) / sound_->channels; }

private:
    // The next `frames` frames of the sequence; fewer only where it ends.
    int read(float* stereo, int frames);
    // The next frames for the window: decoded here, or taken from the ring.
    int fetch(float* stereo, int frames);
    // Frames the window can have without waiting (the ring's, unless it ended).
    int64_t ready() const;

    std::shared_ptr<const SoundData> sound_;
    bool loop_;
    int64_t left_in_pass_;   // frames until the decoder has given the whole sound once more
    std::vector<float> window_;
    int64_t first_ = 0;
    int window_frames_ = 0;
    bool starved_ = false;
    // Uneven sounds: frames decoded ahead, a ring of interleaved stereo.
    std::vector<float> ring_;
    int ring_start_ = 0, ring_frames_ = 0;  // the oldest frame and how many
    bool ahead_ended_ = false;               // the sequence has no more frames to decode
    std::vector<float> staging_;             // one block decoded outside the lock
};
