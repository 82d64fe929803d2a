// FFmpeg behind the video library interface.
#include "platform/video.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace platform {

// Plays a video file by decoding pictures with FFmpeg, pacing them on the program clock and
// passing the sound through a looping mixer buffer. Callers run a cycle: video_do_frame() decodes
// up to the current index, video_copy_to_buffer() converts and clips that picture,
// video_next_frame() moves the index, and video_wait() tells whether the new one is still early.
// Both streams come from one packet loop, so decoding pictures also fills `pending`, from which
// refill_ring() tops up the ring. The Video owns its FFmpeg objects and ring, and release() frees
// them in whatever state opening left them.
struct Video {
    AVFormatContext* format = nullptr;
    AVCodecContext* video_codec = nullptr;
    AVCodecContext* audio_codec = nullptr;
    int video_stream = -1;
    int audio_stream = -1;
    AVFrame* frame = nullptr;   // the current picture
    AVFrame* scratch = nullptr; // audio frames
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int sws_format = -1;
    SwrContext* swr = nullptr;
    int frames = 0;
    int current = 0;  // frame index shown next (0-based)
    int decoded = -1; // index of the picture in `frame`
    bool have_picture = false;
    double fps = 15.0;
    uint32_t start_tick = 0;
    bool started = false;
    // Sound: a one-second ring in the mixer, refilled from the decoded samples.
    SoundDevice* device = nullptr;
    std::unique_ptr<SoundBuffer> ring;
    int audio_rate = 0;
    int ring_bytes = 0;
    int ring_write = 0;
    bool ring_playing = false;
    std::deque<int16_t> pending; // interleaved stereo
};

namespace {

// Accepts null and a half-opened Video, since the FFmpeg free functions take null members; the
// failure paths of video_open() depend on that.
void release(Video* v)
{
    if (!v) return;
    v->ring.reset();
    sws_freeContext(v->sws);
    swr_free(&v->swr);
    av_frame_free(&v->frame);
    av_frame_free(&v->scratch);
    av_packet_free(&v->packet);
    avcodec_free_context(&v->video_codec);
    avcodec_free_context(&v->audio_codec);
    avformat_close_input(&v->format);
    delete v;
}

// Returns an opened decoder the caller must free, or null when the codec is unknown or does not
// open.
AVCodecContext* open_decoder(AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

// Converts one decoded frame to interleaved 16-bit stereo and appends it to `pending`. Without a
// resampler the sound is dropped.
void queue_audio(Video* v, AVFrame* f)
{
    if (!v->swr) return;
    // An upper bound per channel that includes samples the resampler still holds, so the output is
    // sized by it and trimmed to `got` later.
    int out_count = swr_get_out_samples(v->swr, f->nb_samples);
    if (out_count <= 0) return;
    std::vector<int16_t> out(size_t(out_count) * 2);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
    // Runs even when the result is then dropped for a full queue, so the resampler's state follows
    // the stream. The queue limit is 8 seconds: 705600 values at 44100 Hz.
    int got = swr_convert(v->swr, dst, out_count, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    // Keep at most a few seconds in hand: the ring takes them as it plays.
    if (v->pending.size() > size_t(v->audio_rate) * 2 * 8) return;
    // `got` counts samples per channel, hence two values for each.
    v->pending.insert(v->pending.end(), out.begin(), out.begin() + got * 2);
}

// One packet can hold several frames. Taking them all out also leaves the decoder ready to accept
// the next packet.
void drain_audio(Video* v)
{
    while (avcodec_receive_frame(v->audio_codec, v->scratch) == 0) {
        queue_audio(v, v->scratch);
        av_frame_unref(v->scratch);
    }
}

// Reads packets until the next picture is decoded; false at the end of the file.
bool decode_next_picture(Video* v)
{
    for (;;) {
        // Asked before reading, because the decoder may still hold pictures from earlier packets.
        // Only EAGAIN means it needs more data; other errors, including the end after a flush,
        // stop here.
        int r = avcodec_receive_frame(v->video_codec, v->frame);
        if (r == 0) return true;
        if (r != AVERROR(EAGAIN)) return false;
        if (av_read_frame(v->format, v->packet) < 0) {
            avcodec_send_packet(v->video_codec, nullptr); // flush the last pictures
            // Returns the first of the held-back pictures; the following calls get the rest from
            // the receive at the top of the loop.
            if (avcodec_receive_frame(v->video_codec, v->frame) == 0) return true;
            return false;
        }
        if (v->packet->stream_index == v->video_stream) {
            avcodec_send_packet(v->video_codec, v->packet);
        } else if (v->packet->stream_index == v->audio_stream && v->audio_codec) {
            // Sound met on the way to the next picture is decoded at once, so it arrives in file
            // order beside the pictures.
            if (avcodec_send_packet(v->audio_codec, v->packet) == 0) drain_audio(v);
        }
        // The packet is reused for the next read, so its data must be released whichever stream it
        // belonged to.
        av_packet_unref(v->packet);
    }
}

// Seeking moves only the file position. The flushes drop old reference pictures and end the
// draining state, without which no picture would decode after the end was reached. Sound already
// in `pending` or in the ring is kept.
void rewind(Video* v)
{
    av_seek_frame(v->format, -1, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(v->video_codec);
    if (v->audio_codec) avcodec_flush_buffers(v->audio_codec);
    // Makes video_do_frame() decode again from the first picture.
    v->decoded = -1;
}

// Counts video packets without decoding them, which reads the whole file once. It runs before any
// picture is decoded, so seeking back is enough and the decoder needs no flush.
int count_frames(Video* v)
{
    int n = 0;
    while (av_read_frame(v->format, v->packet) >= 0) {
        if (v->packet->stream_index == v->video_stream) ++n;
        av_packet_unref(v->packet);
    }
    av_seek_frame(v->format, -1, 0, AVSEEK_FLAG_BACKWARD);
    return n;
}

// Writes from ring_write up to the play cursor, so sound not yet played is never overwritten.
void refill_ring(Video* v)
{
    if (!v->ring) return;
    int play = 0;
    v->ring->get_current_position(&play, nullptr);
    // In a ring of 176400 bytes with the write offset at 100000, a play cursor at 120000 leaves
    // 20000 bytes and one at 10000 leaves 86400. Equal offsets count as full.
    int free = play >= v->ring_write ? play - v->ring_write : v->ring_bytes - v->ring_write + play;
    if (!v->ring_playing) free = v->ring_bytes - v->ring_write; // before playing: fill up to the end once
    // Whole stereo frames only; a half frame would swap left and right from then on.
    free -= free % 4;
    if (free <= 0) return;
    void *p1, *p2;
    int n1, n2;
    if (v->ring->lock(v->ring_write, free, &p1, &n1, &p2, &n2) != SOUND_OK) return;
    auto fill = [&](void* dst, int bytes) {
        auto* out = static_cast<int16_t*>(dst);
        int samples = bytes / 2;
        for (int i = 0; i < samples; ++i) {
            if (v->pending.empty()) {
                // Silence when the decoder is behind, since the looping ring would otherwise
                // repeat what it played a second ago.
                out[i] = 0;
            } else {
                out[i] = v->pending.front();
                v->pending.pop_front();
            }
        }
    };
    fill(p1, n1);
    // The second part exists only when the range runs over the end of the ring.
    if (p2 && n2 > 0) fill(p2, n2);
    v->ring->unlock(p1, n1, p2, n2);
    v->ring_write = (v->ring_write + free) % v->ring_bytes;
}

} // namespace

// Returns a Video ready at its first picture, or null with `error` set. `sound` may be null, and
// trouble with the sound alone never fails the call: the video then plays silently.
Video* video_open(const std::string& path, SoundDevice* sound, std::string& error)
{
    std::string resolved = resolve_path(path);
    struct stat st {};
    if (stat(resolved.c_str(), &st) != 0) {
        error = "file not found";
        return nullptr;
    }
    // Refuses directories, pipes and devices, which the seeking done below could not handle.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return nullptr;
    }
    auto* v = new Video();
    if (avformat_open_input(&v->format, resolved.c_str(), nullptr, nullptr) < 0) {
        v->format = nullptr;
        error = "unknown video format";
        release(v);
        return nullptr;
    }
    if (avformat_find_stream_info(v->format, nullptr) < 0) {
        error = "unreadable video streams";
        release(v);
        return nullptr;
    }
    v->video_stream = av_find_best_stream(v->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v->video_stream < 0 || !(v->video_codec = open_decoder(v->format->streams[v->video_stream]))) {
        error = "no video that can be decoded";
        release(v);
        return nullptr;
    }
    if (v->video_codec->width <= 0 || v->video_codec->height <= 0 || v->video_codec->width > 4096 ||
        v->video_codec->height > 4096) {
        error = "bad picture size";
        release(v);
        return nullptr;
    }
    v->frame = av_frame_alloc();
    v->scratch = av_frame_alloc();
    v->packet = av_packet_alloc();
    AVStream* vs = v->format->streams[v->video_stream];
    AVRational rate = av_guess_frame_rate(v->format, vs, nullptr);
    // Keeps the default when FFmpeg has no guess. The clamp keeps the divisor in video_wait() well
    // above zero.
    if (rate.num > 0 && rate.den > 0) v->fps = std::clamp(av_q2d(rate), 1.0, 120.0);
    v->frames = count_frames(v);
    // Decodes one picture as a trial, so a file with packets but no usable picture fails here and
    // not during playback.
    if (v->frames <= 0 || !decode_next_picture(v)) {
        error = "no picture could be decoded";
        release(v);
        return nullptr;
    }
    rewind(v);
    v->pending.clear();

    // The audio decoder is opened only after the trial and the rewind, so the trial queues no
    // sound that would be heard twice.
    v->audio_stream = av_find_best_stream(v->format, AVMEDIA_TYPE_AUDIO, -1, v->video_stream, nullptr, 0);
    if (v->audio_stream >= 0) v->audio_codec = open_decoder(v->format->streams[v->audio_stream]);
    // A stream without a decoder counts as none, so video_has_sound() answers false for it.
    if (!v->audio_codec) v->audio_stream = -1;
    if (v->audio_codec && sound) {
        // The ring uses the clamped rate, while the resampler is given the true source rate and
        // makes up any difference.
        v->audio_rate = std::clamp(v->audio_codec->sample_rate, 8000, 192000);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&v->swr, &stereo, AV_SAMPLE_FMT_S16, v->audio_rate, &v->audio_codec->ch_layout,
                                v->audio_codec->sample_fmt, v->audio_codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(v->swr) < 0) {
            // Leaves swr null, the sign for queue_audio() to drop sound.
            swr_free(&v->swr);
        } else {
            SoundFormat f;
            f.channels = 2;
            f.rate = v->audio_rate;
            f.bits = 16;
            f.block_align = 4;
            f.bytes_per_second = v->audio_rate * 4;
            // One second at 4 bytes a frame: 176400 bytes at 44100 Hz.
            v->ring_bytes = v->audio_rate * 4;
            if (sound->create_buffer(SOUND_BUFFER_CTRL_VOLUME, v->ring_bytes, f, v->ring) != SOUND_OK) v->ring.reset();
            v->device = sound;
        }
    }
    return v;
}

void video_close(Video* video) { release(video); }

int video_width(const Video* v) { return v->video_codec->width; }
int video_height(const Video* v) { return v->video_codec->height; }
int video_frame_count(const Video* v) { return v->frames; }
bool video_has_sound(const Video* v) { return v->audio_stream >= 0; }

// Brings the picture up to the current index and feeds the sound. It must come before
// video_copy_to_buffer(), which has nothing to copy until a picture was decoded.
void video_do_frame(Video* v)
{
    // Time runs from the first picture shown, not from opening the file.
    if (!v->started) {
        v->started = true;
        v->start_tick = tick_count();
    }
    // Pictures in between are decoded too, as later ones may depend on them. Calling again for the
    // same index decodes nothing.
    while (v->decoded < v->current) {
        if (!decode_next_picture(v)) break;
        ++v->decoded;
        v->have_picture = true;
    }
    refill_ring(v);
    // Started after the refill, so the ring does not begin on unwritten memory, and looping, so it
    // runs on while it is refilled.
    if (v->ring && !v->ring_playing) {
        v->ring->play(true);
        v->ring_playing = true;
    }
}

// Only moves the index; decoding waits for video_do_frame(). After the last picture it returns to
// the first.
void video_next_frame(Video* v)
{
    ++v->current;
    if (v->current >= v->frames) {
        v->current = 0;
        rewind(v);
        // The next video_do_frame() takes a new start tick. Until then video_wait() returns false,
        // so the first picture is not held back.
        v->started = false;
    }
}

// Draws the current picture at x, y without scaling, clipped to the destination; x and y may be
// negative.
void video_copy_to_buffer(Video* v, void* dest, int pitch, int dest_width, int dest_height, int x, int y,
                          VideoCopyFormat format)
{
    if (!v->have_picture || !dest || format == VIDEO_COPY_NONE) return;
    // This table and `bytes` are both indexed by `format`, so their entries must stay in the same
    // order as its values.
    static const AVPixelFormat formats[] = {AV_PIX_FMT_NONE, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGR0, AV_PIX_FMT_RGB555LE,
                                            AV_PIX_FMT_RGB565LE};
    static const int bytes[] = {0, 3, 4, 2, 2};
    const int w = v->frame->width, h = v->frame->height;
    // A failed decode leaves the frame empty, with a size of zero, and then nothing is drawn.
    if (w <= 0 || h <= 0 || x >= dest_width || y >= dest_height) return;
    // Reuses the converter while size and formats stay the same and replaces it otherwise, so the
    // returned pointer must be stored.
    v->sws = sws_getCachedContext(v->sws, w, h, AVPixelFormat(v->frame->format), w, h, formats[format], SWS_POINT,
                                  nullptr, nullptr, nullptr);
    if (!v->sws) return;
    // Convert the whole picture, then copy what lies inside the buffer. The converter writes
    // whole vector words: rows of a width that is no multiple of them (the file says which)
    // need the room of a row padded to 64 bytes, and the last row some more.
    const int row = (w * bytes[format] + 63) / 64 * 64;
    // For example, 100 pixels of 3 bytes take 300 bytes, padded to a row of 320.
    std::vector<uint8_t> picture(size_t(row) * size_t(h) + 64);
    uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
    int strides[4] = {row, 0, 0, 0};
    sws_scale(v->sws, v->frame->data, v->frame->linesize, 0, h, planes, strides);
    // With x = -10, a width of 100 and a destination of 80, columns 0 to 79 are written, starting
    // from column 10 of the picture.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(dest_width, x + w), y1 = std::min(dest_height, y + h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* src = picture.data() + size_t(yy - y) * size_t(row) + size_t(x0 - x) * size_t(bytes[format]);
        uint8_t* dst = static_cast<uint8_t*>(dest) + size_t(yy) * size_t(pitch) + size_t(x0) * size_t(bytes[format]);
        std::memcpy(dst, src, size_t(x1 - x0) * size_t(bytes[format]));
    }
}

// True while the current picture is still early. It also refills the ring, so a caller that polls
// here keeps the sound fed between pictures.
bool video_wait(Video* v)
{
    if (!v->started) return false;
    refill_ring(v);
    // Measured from the start tick, so rounding does not add up: at 15 pictures a second, picture
    // 10 is due after 667 ms.
    uint32_t due = v->start_tick + uint32_t(std::lround(v->current * 1000.0 / v->fps));
    // The signed difference stays correct when the tick counter wraps.
    return int32_t(tick_count() - due) < 0;
}

// Maps a linear 0 to 32768 to hundredths of a decibel: 32768 gives 0 and 16384 gives -602. Zero is
// handled apart because its logarithm is infinite.
void video_set_volume(Video* v, int volume)
{
    if (!v->ring) return;
    volume = std::clamp(volume, 0, 32768);
    int hundredths =
        volume == 0 ? SOUND_VOLUME_MIN : std::max(SOUND_VOLUME_MIN, int(2000.0 * std::log10(volume / 32768.0)));
    v->ring->set_volume(hundredths);
}

} // namespace platform
