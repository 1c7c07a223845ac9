/*
 * Sends raw four-byte pixels through the JPEG channel and checks the answer by its kind. A call of
 * the wrong shape throws MissingPlugin, a well-formed call with impossible sizes answers null, and
 * a good one gives JPEG bytes. The fixture registers the handler on its own Channels before each
 * test, so the tests share no state.
 */
#include "host/jpeg_channel.h"
#include "platform/channels/channels.h"

#include <QImage>
#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"

using pobi::Channels;

namespace {

class JpegChannel : public ::testing::Test {
 protected:
  JpegChannel() { host::registerJpegChannel(channels); }

  QVariant encode(const QVariant& args, const QString& method = "encode") {
    return waitTask(channels.invokeMethod(pobi::channel::kJpeg, method, args));
  }
  // Takes QVariants rather than numbers so that a test can put a wrong type in one place and leave
  // the rest valid.
  static QVariantMap args(QVariant rgba, QVariant width, QVariant height, QVariant quality = 80) {
    return {{"rgba", rgba}, {"width", width}, {"height", height}, {"quality", quality}};
  }
  static QByteArray pixels(int count, QByteArray pixel) { return pixel.repeated(count); }

  Channels channels;
};

TEST_F(JpegChannel, CallsOfTheWrongShapeFindNoImplementation) {
  const QByteArray px = pixels(4, QByteArray("\x10\x20\x30\x00", 4));
  QVariantMap noQuality = args(px, 2, 2);
  noQuality.remove("quality");
  // The pixels fit a 2 by 2 picture, 16 bytes, so size is no ground for refusal: a string "80" or
  // a double 2.0 must be turned down for its type.
  const QVariant cases[] = {
      QVariant(),
      QVariant(QVariantList{px, 2, 2, 80}),
      noQuality,
      args(px, 2, 2, "80"),
      args(px, 2.0, 2),
      args(QString("pixels"), 2, 2),
  };
  for (const QVariant& a : cases) {
    SCOPED_TRACE(a.toString().toStdString());
    EXPECT_THROW(encode(a), pobi::MissingPlugin);
  }
  EXPECT_THROW(encode(args(px, 2, 2), "decode"), pobi::MissingPlugin);
}

TEST_F(JpegChannel, BadSizesAnswerNull) {
  const QByteArray hundred = QByteArray(100 * 100 * 4, '\x7f');
  struct Case {
    QByteArray rgba;
    qint64 width, height;
  };
  // A picture of 100 by 100 needs 40,000 bytes, so 39,999 is one short.
  const Case cases[] = {
      {hundred, 0, 100},
      {hundred, 100, -1},
      {hundred.left(39'999), 100, 100},
      {hundred, qint64(1) << 40, qint64(1) << 40},  // product beyond 64 bits
      {hundred, qint64(1) << 31, 1},                  // a side past what the encoder takes
      {QByteArray(70'000 * 4, '\x7f'), 70'000, 1},    // the encoder itself refuses the width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " with " << c.rgba.size());
    const QVariant out = encode(args(c.rgba, c.width, c.height));
    EXPECT_TRUE(out.isNull());
  }
}

TEST_F(JpegChannel, EncodesOpaquePixelsAndUsesOnlyTheFirstRows) {
  // Red pixels with a zero fourth byte: they must not come out transparent or black.
  const QByteArray red = pixels(100 * 100, QByteArray("\xff\x00\x00\x00", 4));
  // A row takes 400 bytes, so the second input carries 25 rows too many, which must not change the
  // picture.
  for (const QByteArray& rgba : {red, red + QByteArray(10'000, '\x00')}) {
    const QVariant out = encode(args(rgba, 100, 100));
    ASSERT_EQ(out.typeId(), QMetaType::QByteArray);
    const QImage img = QImage::fromData(out.toByteArray(), "JPEG");
    ASSERT_EQ(img.size(), QSize(100, 100));
    // The last pixel would show shifted or missing rows. The bounds are loose because JPEG does
    // not keep colours exactly.
    const QColor c = img.pixelColor(99, 99);
    EXPECT_GT(c.red(), 230);
    EXPECT_LT(c.green(), 30);
    EXPECT_LT(c.blue(), 30);
  }
}

TEST_F(JpegChannel, QualityIsClampedToOneToHundred) {
  QByteArray noise;
  // Uneven bytes give the encoder detail to lose, so that quality shows in the size.
  for (int i = 0; i < 64 * 64 * 4; ++i) noise.append(char((i * 7919) % 251));
  const auto bytes = [&](int q) { return encode(args(noise, 64, 64, q)).toByteArray(); };
  EXPECT_EQ(bytes(0), bytes(1));
  EXPECT_EQ(bytes(-5), bytes(1));
  EXPECT_EQ(bytes(150), bytes(100));
  EXPECT_LT(bytes(1).size(), bytes(80).size());
}

}  // namespace
