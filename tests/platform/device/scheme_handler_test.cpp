// Handing a link to the desktop: a scheme nothing is registered for is refused before the system's
// opener starts, since that opener answers yes for any link.
#include "platform/device/scheme_handler.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(SchemeHandler, OnlyLinksWithAHandlerReachTheOpener) {
  struct Case {
    const char* url;
    const char* handler;  // what the system reports for the scheme
    bool opened;
    bool asked;
  } cases[] = {
      {"whatsapp://send?text=hi", "", false, true},
      {"mailto:?body=hi", "", false, true},
      {"whatsapp://send?text=hi", "whatsapp.desktop", true, true},
      {"mailto:?body=hi", "thunderbird.desktop", true, true},
      {"https://example.test/join", "", true, false},
  };
  for (const Case& c : cases) {
    QStringList asked;
    int opens = 0;
    const bool ok = pobi::openWhenHandled(
        QUrl(QString::fromLatin1(c.url)),
        [&](const QString& scheme) {
          asked << scheme;
          return QString::fromLatin1(c.handler);
        },
        [&](const QUrl&) {
          ++opens;
          return true;  // as xdg-open does, whatever happens next
        });
    EXPECT_EQ(ok, c.opened) << c.url;
    EXPECT_EQ(opens, c.opened ? 1 : 0) << c.url;
    EXPECT_EQ(!asked.isEmpty(), c.asked) << c.url;
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
