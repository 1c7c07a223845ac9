// The video module: FFmpeg's side of the app's video facility. The App library loads it the first
// time a clip is measured, compressed or given a poster, so a window that never touches a video
// never maps FFmpeg and the ninety-odd libraries it brings.
#include "app/core/media/video_codec.h"
#include "app/core/media/video_module.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace app {

namespace {

// These deleters let unique_ptr own FFmpeg objects. Most of the free functions take the address of
// a pointer and null it, so they are given the local copy.
struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResampleFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoFree {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct OutputFree {
  void operator()(AVFormatContext* c) const {
    // avformat_free_context does not close the file opened with avio_open, so that happens first.
    // pb is still null when a step before the opening failed.
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

Input openInput(const QString& path) {
  // The libraries' own chatter stays out of the app's log; failures are answered, not logged.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  Q_UNUSED(quiet);
  AVFormatContext* raw = nullptr;
  const QByteArray name = QFile::encodeName(path);
  // On failure avformat_open_input frees the context itself, so ownership is taken only after it
  // succeeds. From then on an early return closes the input.
  if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0) return {};
  Input in(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return {};
  return in;
}

Codec openDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return {};
  Codec ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return {};
  // Gives the decoder the unit of the packet timestamps, which the frames' timestamps then share.
  ctx->pkt_timebase = stream->time_base;
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return {};
  return ctx;
}


// Decodes the first picture of the best video stream.
Frame firstPicture(AVFormatContext* in, int streamIndex, AVCodecContext* dec) {
  Packet pkt(av_packet_alloc());
  Frame frame(av_frame_alloc());
  bool draining = false;
  while (true) {
    if (!draining) {
      const int read = av_read_frame(in, pkt.get());
      if (read < 0) {
        draining = true;
        // A null packet starts draining: a decoder may hold pictures back to reorder them, and a
        // very short clip can end before the first one is handed out.
        avcodec_send_packet(dec, nullptr);
      } else {
        if (pkt->stream_index == streamIndex) avcodec_send_packet(dec, pkt.get());
        av_packet_unref(pkt.get());
      }
    }
    const int got = avcodec_receive_frame(dec, frame.get());
    if (got == 0) return frame;
    // EAGAIN while packets remain only means that the decoder wants more input, so the loop reads
    // on.
    if (got == AVERROR_EOF || (draining && got == AVERROR(EAGAIN))) return {};
  }
}

// Turns one open input into an MP4 with H.264 video, or MPEG-4 where no such encoder exists, and
// AAC sound. run() opens decoders, then encoders with their output streams, then writes header,
// packets and trailer; the members are built up in that order and serve one run. The input is
// borrowed and must outlive the object.
class Transcoder {
 public:
  Transcoder(AVFormatContext* in, const VideoCompressSettings& s) : in_(in), s_(s) {}

  bool run(const QString& target) {
    vIn_ = av_find_best_stream(in_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vIn_ < 0) return false;
    aIn_ = av_find_best_stream(in_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    vDec_ = openDecoder(in_->streams[vIn_]);
    if (!vDec_) return false;
    if (aIn_ >= 0) {
      aDec_ = openDecoder(in_->streams[aIn_]);
      // Sound that cannot be decoded is dropped and the clip goes on without it; an encoder that
      // cannot be opened for it fails the run instead.
      if (!aDec_) aIn_ = -1;
    }
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(target);
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", name.constData()) < 0 || !raw) return false;
    out_.reset(raw);
    av_dict_copy(&out_->metadata, in_->metadata, 0);
    // Both output streams must exist before the header is written, as it describes them.
    if (!openVideoEncoder() || (aIn_ >= 0 && !openAudioEncoder())) return false;
    if (avio_open(&out_->pb, name.constData(), AVIO_FLAG_WRITE) < 0) return false;
    AVDictionary* opts = nullptr;
    // Puts the index at the front of the finished file, so playback can start before the whole
    // file has arrived.
    av_dict_set(&opts, "movflags", "+faststart", 0);
    const int header = avformat_write_header(out_.get(), &opts);
    // The muxer leaves the options it did not use in the dictionary, so it is freed before the
    // result is looked at.
    av_dict_free(&opts);
    if (header < 0) return false;
    if (!pump()) return false;
    return av_write_trailer(out_.get()) >= 0;
  }

 private:
  bool openVideoEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return false;
    const AVStream* src = in_->streams[vIn_];
    const VideoSize size = compressedSize({vDec_->width, vDec_->height}, s_);
    vEnc_.reset(avcodec_alloc_context3(codec));
    vEnc_->width = size.width;
    vEnc_->height = size.height;
    vEnc_->pix_fmt = AV_PIX_FMT_YUV420P;
    vEnc_->sample_aspect_ratio = vDec_->sample_aspect_ratio;
    AVRational rate = av_guess_frame_rate(in_, const_cast<AVStream*>(src), nullptr);
    // Without a usable guess 30 frames a second is assumed. The rate sets the key frame distance
    // below; the timestamps still come from the source.
    if (rate.num <= 0 || rate.den <= 0) rate = {30, 1};
    vEnc_->framerate = rate;
    // The same unit as the decoded timestamps, so they pass into the encoder without conversion.
    vEnc_->time_base = src->time_base;
    vEnc_->bit_rate = s_.videoBitRate;
    vEnc_->rc_max_rate = s_.videoBitRate * 2;
    // In bits: at the peak rate, twice the average, this buffer holds one second.
    vEnc_->rc_buffer_size = int(s_.videoBitRate * 2);
    // A key frame about every two seconds. The division is whole: 30000/1001 gives 29 and so 58
    // frames; a rate below 1 counts as 1.
    vEnc_->gop_size = 2 * std::max(1, rate.num / std::max(1, rate.den));
    // MP4 keeps the codec's setup data in the file header rather than in the packets. The flag
    // must be set before avcodec_open2, which produces that data.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) vEnc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    // An encoder that does not know this option leaves it in the dictionary and opens all the
    // same.
    av_dict_set(&opts, "preset", "veryfast", 0);
    const int opened = avcodec_open2(vEnc_.get(), codec, &opts);
    av_dict_free(&opts);
    if (opened < 0) return false;
    vOut_ = avformat_new_stream(out_.get(), nullptr);
    avcodec_parameters_from_context(vOut_->codecpar, vEnc_.get());
    vOut_->time_base = vEnc_->time_base;
    av_dict_copy(&vOut_->metadata, src->metadata, 0);
    // Keeps a phone clip's rotation.
    for (int i = 0; i < src->nb_side_data; ++i) {
      const AVPacketSideData& side = src->side_data[i];
      if (side.type != AV_PKT_DATA_DISPLAYMATRIX) continue;
      uint8_t* copy = av_stream_new_side_data(vOut_, side.type, side.size);
      if (copy) std::copy(side.data, side.data + side.size, copy);
    }
    // One frame in the encoder's size and format, reused for every picture.
    scaled_.reset(av_frame_alloc());
    scaled_->format = vEnc_->pix_fmt;
    scaled_->width = vEnc_->width;
    scaled_->height = vEnc_->height;
    return av_frame_get_buffer(scaled_.get(), 0) >= 0;
  }

  bool openAudioEncoder() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return false;
    aEnc_.reset(avcodec_alloc_context3(codec));
    aEnc_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    aEnc_->sample_rate = aDec_->sample_rate > 0 ? aDec_->sample_rate : 44100;
    // Mono stays mono and anything wider is mixed down to stereo: 6 channels give 2, and an
    // unknown count of 0 gives 1.
    const int channels = std::clamp(aDec_->ch_layout.nb_channels, 1, 2);
    av_channel_layout_default(&aEnc_->ch_layout, channels);
    aEnc_->bit_rate = s_.audioBitRate;
    // One tick per sample, which lets drainFifo() use a plain sample count as the timestamp.
    aEnc_->time_base = {1, aEnc_->sample_rate};
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) aEnc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aEnc_.get(), codec, nullptr) < 0) return false;
    aOut_ = avformat_new_stream(out_.get(), nullptr);
    avcodec_parameters_from_context(aOut_->codecpar, aEnc_.get());
    aOut_->time_base = aEnc_->time_base;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &aEnc_->ch_layout, aEnc_->sample_fmt, aEnc_->sample_rate, &aDec_->ch_layout,
                            aDec_->sample_fmt, aDec_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    swr_.reset(swr);
    // Starts with room for one sample; av_audio_fifo_write enlarges it as needed.
    fifo_.reset(av_audio_fifo_alloc(aEnc_->sample_fmt, channels, 1));
    return bool(fifo_);
  }

  bool pump() {
    Packet pkt(av_packet_alloc());
    Frame frame(av_frame_alloc());
    while (av_read_frame(in_, pkt.get()) >= 0) {
      bool ok = true;
      if (pkt->stream_index == vIn_) ok = decodeVideo(pkt.get(), frame.get());
      else if (pkt->stream_index == aIn_) ok = decodeAudio(pkt.get(), frame.get());
      av_packet_unref(pkt.get());
      if (!ok) return false;
    }
    // The order matters at the end: the null packet brings out the decoder's last pictures, which
    // still go through the encoder, and only then is the encoder itself flushed. Once flushed it
    // takes no more frames.
    if (!decodeVideo(nullptr, frame.get()) || !encodeVideo(nullptr)) return false;
    if (aEnc_) {
      // Sound has one more stage: the samples left in the FIFO must go out between the decoder's
      // flush and the encoder's.
      if (!decodeAudio(nullptr, frame.get()) || !drainFifo(true) || !encode(aEnc_.get(), aOut_, nullptr)) return false;
    }
    return true;
  }

  bool decodeVideo(const AVPacket* pkt, AVFrame* frame) {
    if (avcodec_send_packet(vDec_.get(), pkt) < 0 && pkt) return true;  // a damaged packet is skipped
    while (avcodec_receive_frame(vDec_.get(), frame) == 0) {
      // The scaler is made for one source size, so it is built at the first picture and again if
      // the size changes within the clip. The output size stays the same.
      if (!scale_ || frame->width != scaleFrom_.width || frame->height != scaleFrom_.height) {
        scale_.reset(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), vEnc_->width,
                                    vEnc_->height, vEnc_->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
        scaleFrom_ = {frame->width, frame->height};
        if (!scale_) return false;
      }
      // The encoder may still hold a reference to the previous picture's buffer; this gives the
      // frame a buffer of its own before it is overwritten.
      if (av_frame_make_writable(scaled_.get()) < 0) return false;
      sws_scale(scale_.get(), frame->data, frame->linesize, 0, frame->height, scaled_->data, scaled_->linesize);
      scaled_->pts = frame->best_effort_timestamp;
      // The encoder and muxer need rising timestamps. A picture with no time, or one not after the
      // last, gets the next tick: after 3000, another 3000 becomes 3001.
      if (scaled_->pts == AV_NOPTS_VALUE || scaled_->pts <= lastVideoPts_) scaled_->pts = lastVideoPts_ + 1;
      lastVideoPts_ = scaled_->pts;
      av_frame_unref(frame);
      if (!encodeVideo(scaled_.get())) return false;
    }
    return true;
  }

  bool encodeVideo(const AVFrame* frame) { return encode(vEnc_.get(), vOut_, frame); }

  bool decodeAudio(const AVPacket* pkt, AVFrame* frame) {
    if (avcodec_send_packet(aDec_.get(), pkt) < 0 && pkt) return true;
    while (avcodec_receive_frame(aDec_.get(), frame) == 0) {
      // An upper bound that includes samples the resampler still holds; swr_convert returns how
      // many it really wrote, and only those are queued.
      const int outSamples = swr_get_out_samples(swr_.get(), frame->nb_samples);
      uint8_t** buffers = nullptr;
      if (av_samples_alloc_array_and_samples(&buffers, nullptr, aEnc_->ch_layout.nb_channels, outSamples,
                                             aEnc_->sample_fmt, 0) < 0)
        return false;
      const int got = swr_convert(swr_.get(), buffers, outSamples, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
      if (got > 0) av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(buffers), got);
      // Two allocations: the first entry points to the sample data of all channels, and the
      // pointer array is separate. The data has to go first, while the array can still be read.
      av_freep(&buffers[0]);
      av_freep(&buffers);
      av_frame_unref(frame);
      if (!drainFifo(false)) return false;
    }
    return true;
  }

  // Cuts the queue into frames of the size the encoder asks for, as only the last one may be
  // shorter. With 1024 and 2500 queued samples, two frames go out and 452 wait for more; with all
  // set, they go out as the short last frame. A frame size of 0 means the encoder takes any
  // length, and 1024 is used.
  bool drainFifo(bool all) {
    const int size = aEnc_->frame_size > 0 ? aEnc_->frame_size : 1024;
    while (av_audio_fifo_size(fifo_.get()) >= size || (all && av_audio_fifo_size(fifo_.get()) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo_.get()));
      Frame out(av_frame_alloc());
      out->nb_samples = n;
      out->format = aEnc_->sample_fmt;
      out->sample_rate = aEnc_->sample_rate;
      av_channel_layout_copy(&out->ch_layout, &aEnc_->ch_layout);
      if (av_frame_get_buffer(out.get(), 0) < 0) return false;
      av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(out->data), n);
      out->pts = audioPts_;
      audioPts_ += n;
      if (!encode(aEnc_.get(), aOut_, out.get())) return false;
    }
    return true;
  }

  // Sends one frame, or null to flush, and then takes every packet that is ready. Emptying the
  // encoder each time means that it can accept the next frame. EAGAIN and EOF are both the normal
  // end of the loop.
  bool encode(AVCodecContext* enc, AVStream* stream, const AVFrame* frame) {
    if (avcodec_send_frame(enc, frame) < 0) return false;
    Packet pkt(av_packet_alloc());
    while (true) {
      const int got = avcodec_receive_packet(enc, pkt.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      // Writing the header may change the stream's time base, so packets are converted from the
      // encoder's unit to the one the stream has now.
      av_packet_rescale_ts(pkt.get(), enc->time_base, stream->time_base);
      pkt->stream_index = stream->index;
      if (av_interleaved_write_frame(out_.get(), pkt.get()) < 0) return false;
    }
  }

  AVFormatContext* in_;
  VideoCompressSettings s_;
  int vIn_ = -1, aIn_ = -1;
  Codec vDec_, aDec_, vEnc_, aEnc_;
  std::unique_ptr<AVFormatContext, OutputFree> out_;
  // Both output streams belong to out_ and are freed with it.
  AVStream* vOut_ = nullptr;
  AVStream* aOut_ = nullptr;
  std::unique_ptr<SwsContext, ScaleFree> scale_;
  VideoSize scaleFrom_;
  Frame scaled_;
  std::unique_ptr<SwrContext, ResampleFree> swr_;
  std::unique_ptr<AVAudioFifo, FifoFree> fifo_;
  // The lowest 64-bit value, so any real first timestamp, even a negative one, counts as later.
  int64_t lastVideoPts_ = AV_NOPTS_VALUE;
  int64_t audioPts_ = 0;
};

std::optional<qint64> durationMicros(const QString& path) {
  Input in = openInput(path);
  // A file with sound only has no answer here, even if its length is known.
  if (!in || av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) < 0) return std::nullopt;
  if (in->duration == AV_NOPTS_VALUE || in->duration < 0) return std::nullopt;
  return av_rescale(in->duration, 1'000'000, AV_TIME_BASE);
}

std::optional<VideoSize> sizeOf(const QString& path) {
  Input in = openInput(path);
  if (!in) return std::nullopt;
  const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return std::nullopt;
  // Read from the stream's parameters, so no picture is decoded.
  const AVCodecParameters* par = in->streams[index]->codecpar;
  return VideoSize{par->width, par->height};
}

bool compress(const QString& source, const QString& target, const VideoCompressSettings& settings) {
  bool ok = false;
  {
    // The inner block ends the transcoder and closes both files before the target is removed,
    // which some systems refuse for an open file.
    Input in = openInput(source);
    if (in) ok = Transcoder(in.get(), settings).run(target);
  }
  // A failed run may have written part of the file; no half-made clip stays at the target.
  if (!ok) QFile::remove(target);
  return ok;
}

bool poster(const QString& video, const QString& target, int maxWidth) {
  bool ok = false;
  // The lambda lets each failed step simply return with ok still false, and releases the decoder
  // and input before the clean-up below.
  [&] {
    Input in = openInput(video);
    if (!in) return;
    const int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return;
    Codec dec = openDecoder(in->streams[index]);
    if (!dec) return;
    Frame frame = firstPicture(in.get(), index, dec.get());
    if (!frame || frame->width <= 0 || frame->height <= 0) return;
    const int width = std::min(maxWidth, frame->width);
    // Keeps the proportions: 1920x1080 with a maximum width of 640 gives 640x360. A narrower
    // picture is not enlarged, and a very flat one keeps at least one row.
    const int height = std::max(1, int(std::lround(double(frame->height) * width / frame->width)));
    std::unique_ptr<SwsContext, ScaleFree> scale(sws_getContext(frame->width, frame->height,
                                                                AVPixelFormat(frame->format), width, height,
                                                                AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) return;
    QImage picture(width, height, QImage::Format_RGB888);
    uint8_t* dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
    // QImage pads each row to a multiple of 4 bytes: 5 pixels take 15 bytes but the row is 16
    // long, so the stride cannot be width times 3.
    int dstStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    ok = picture.save(target, "JPEG", 80);
  }();
  if (!ok) QFile::remove(target);
  return ok;
}

// Filled by position, so the order must follow the fields of VideoModule.
constexpr VideoModule kModule{kVideoModuleVersion, &durationMicros, &sizeOf, &compress, &poster};

}  // namespace

}  // namespace app

// C linkage keeps the exported name unmangled, so it can be looked up by that name at run time.
// The table is static and stays valid while the library is loaded.
extern "C" Q_DECL_EXPORT const app::VideoModule* pobiVideoModule() { return &app::kModule; }
