/*
 * Builds a synthetic clip entirely in memory and muxes it to disk. writeClip opens the encoders,
 * adds their streams and writes the header, then pushes the picture and after it the sound through
 * encodeFrame, which hands finished packets to the muxer. A single success flag runs through the
 * steps after the muxer is allocated: once it turns false, later encoding is skipped but the
 * releases at the end still run.
 */
#pragma once
// Small video clips made on the spot with FFmpeg's libraries (nothing is downloaded): moving colour
// bars and, when asked, a sine tone, written as MP4. Link the target with PkgConfig::FFMPEG.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace pobitest {

struct ClipShape {
  int width = 320;
  int height = 240;
  int fps = 25;
  double seconds = 2;
  bool audio = true;
  // Bit rate of the generated picture: high makes a large file (the benchmark's source).
  qint64 videoBitRate = 2'000'000;
};

namespace clipdetail {
// Feeds one frame and writes whatever packets are ready, possibly none, since an encoder may hold
// frames back. A null frame drains it. EAGAIN (wants more input) and EOF (fully drained) both end
// the loop as success.
inline bool encodeFrame(AVFormatContext* out, AVCodecContext* enc, AVStream* stream, AVFrame* frame) {
  if (avcodec_send_frame(enc, frame) < 0) return false;
  AVPacket* pkt = av_packet_alloc();
  bool ok = true;
  while (true) {
    const int got = avcodec_receive_packet(enc, pkt);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
    if (got < 0) {
      ok = false;
      break;
    }
    // The muxer may pick its own stream time base when the header is written: with 1/12800, frame
    // 25 of a 1/25 encoder becomes 12800, still one second.
    av_packet_rescale_ts(pkt, enc->time_base, stream->time_base);
    pkt->stream_index = stream->index;
    if (av_interleaved_write_frame(out, pkt) < 0) {
      ok = false;
      break;
    }
  }
  av_packet_free(&pkt);
  return ok;
}
}  // namespace clipdetail

// Writes the clip; false on any failure.
inline bool writeClip(const QString& path, const ClipShape& shape = {}) {
  using namespace clipdetail;
  const QByteArray name = QFile::encodeName(path);
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mp4", name.constData()) < 0) return false;
  const AVCodec* vcodec = avcodec_find_encoder_by_name("libx264");
  if (!vcodec) vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVCodecContext* venc = avcodec_alloc_context3(vcodec);
  venc->width = shape.width;
  venc->height = shape.height;
  venc->pix_fmt = AV_PIX_FMT_YUV420P;
  venc->time_base = {1, shape.fps};
  venc->framerate = {shape.fps, 1};
  venc->bit_rate = shape.videoBitRate;
  venc->gop_size = shape.fps;
  // Must be set before the encoder opens: MP4 keeps codec setup data in the file's header, not in
  // the packets.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "preset", "ultrafast", 0);
  bool ok = avcodec_open2(venc, vcodec, &opts) >= 0;
  av_dict_free(&opts);
  AVStream* vs = ok ? avformat_new_stream(out, nullptr) : nullptr;
  if (vs) {
    avcodec_parameters_from_context(vs->codecpar, venc);
    vs->time_base = venc->time_base;
  }
  AVCodecContext* aenc = nullptr;
  AVStream* as = nullptr;
  if (ok && shape.audio) {
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    aenc = avcodec_alloc_context3(acodec);
    aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aenc->sample_rate = 44100;
    av_channel_layout_default(&aenc->ch_layout, 1);
    aenc->bit_rate = 96'000;
    aenc->time_base = {1, 44100};
    if (out->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(aenc, acodec, nullptr) >= 0;
    if (ok) {
      as = avformat_new_stream(out, nullptr);
      avcodec_parameters_from_context(as->codecpar, aenc);
      as->time_base = aenc->time_base;
    }
  }
  // The header describes the streams, so both must exist by now.
  ok = ok && vs && avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0 &&
       avformat_write_header(out, nullptr) >= 0;
  const int frames = int(std::lround(shape.seconds * shape.fps));
  AVFrame* frame = av_frame_alloc();
  frame->format = venc->pix_fmt;
  frame->width = shape.width;
  frame->height = shape.height;
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  for (int i = 0; ok && i < frames; ++i) {
    // The encoder may still reference the last picture's buffer; painting into it directly would
    // alter a queued frame.
    ok = av_frame_make_writable(frame) >= 0;
    for (int y = 0; y < shape.height; ++y)
      for (int x = 0; x < shape.width; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t((x * 3 + i * 4 + (y & 0x1f)) & 0xff);
    // 4:2:0 colour planes have half the width and height of the brightness plane.
    for (int y = 0; y < shape.height / 2; ++y)
      for (int x = 0; x < shape.width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + ((x + i) & 0x3f));
        frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + ((y * 2 + i) & 0x7f));
      }
    frame->pts = i;
    ok = ok && encodeFrame(out, venc, vs, frame);
  }
  if (ok) ok = encodeFrame(out, venc, vs, nullptr);
  av_frame_free(&frame);
  if (ok && aenc) {
    AVFrame* a = av_frame_alloc();
    const int total = int(shape.seconds * 44100);
    // A frame size of 0 means the encoder takes any length.
    const int size = aenc->frame_size > 0 ? aenc->frame_size : 1024;
    // Blocks stay whole, so the sound can run slightly over: 2 seconds is 88200 samples, written
    // as 87 blocks of 1024, or 89088.
    for (int done = 0; ok && done < total; done += size) {
      a->nb_samples = size;
      a->format = aenc->sample_fmt;
      a->sample_rate = 44100;
      av_channel_layout_copy(&a->ch_layout, &aenc->ch_layout);
      ok = av_frame_get_buffer(a, 0) >= 0;
      auto* samples = reinterpret_cast<float*>(a->data[0]);
      // Counting from the clip's start keeps the wave continuous across blocks.
      for (int s = 0; ok && s < size; ++s) samples[s] = float(0.2 * std::sin(2 * M_PI * 440 * (done + s) / 44100.0));
      a->pts = done;
      ok = ok && encodeFrame(out, aenc, as, a);
      // Also resets the frame's fields, hence their being set on each pass.
      av_frame_unref(a);
    }
    if (ok) ok = encodeFrame(out, aenc, as, nullptr);
    av_frame_free(&a);
  }
  if (ok) ok = av_write_trailer(out) >= 0;
  avcodec_free_context(&venc);
  if (aenc) avcodec_free_context(&aenc);
  if (out->pb) avio_closep(&out->pb);
  avformat_free_context(out);
  // A failed run leaves no partial clip behind.
  if (!ok) QFile::remove(path);
  return ok;
}

}  // namespace pobitest
