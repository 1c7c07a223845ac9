// Which shared files go out, as what, and the words for the ones left behind.
#include "app/core/platform/share_in/shared_items.h"
#include "app/core/ui/text/ui_texts.h"
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace {

using app::SharedFile;
using app::SharedLeftOut;
using app::SharedRefusal;

constexpr qint64 kMiB = 1024 * 1024;

SharedFile file(const QString& name, qint64 size = 1000, std::optional<QString> mime = std::nullopt) {
  return SharedFile{QStringLiteral("/share/") + name, name, size, std::move(mime)};
}

std::optional<QString> fakeChatMime(const std::optional<QString>& ext) {
  if (ext == QStringLiteral("pdf")) return QStringLiteral("application/pdf");
  if (ext == QStringLiteral("txt")) return QStringLiteral("text/plain");
  return std::nullopt;
}

QStringList names(const QList<SharedFile>& files) {
  QStringList out;
  for (const SharedFile& f : files) out << f.name;
  return out;
}

TEST(SharedItems, ExtensionsRefusalWordsAndWhatCountsAsMedia) {
  const std::vector<std::pair<QString, std::optional<QString>>> extensions{
      {"photo.JPG", "jpg"}, {"notes.", std::nullopt}, {".profile", "profile"}, {"README", std::nullopt},
      {"a.b.PDF", "pdf"}};
  for (const auto& [name, ext] : extensions) EXPECT_EQ(file(name).extension(), ext) << name.toStdString();

  EXPECT_EQ(app::sharedRefusalFromWord("tooBig"), SharedRefusal::tooBig);
  EXPECT_EQ(app::sharedRefusalFromWord("noSpace"), SharedRefusal::noSpace);
  EXPECT_EQ(app::sharedRefusalFromWord("full"), SharedRefusal::unreadable);

  struct Case {
    const char* name;
    std::optional<QString> mime;
    bool media;
  };
  for (const Case& c : std::vector<Case>{{"a.jpg", std::nullopt, true},
                                         {"a.tiff", "image/tiff", false},
                                         {"clip", "video/mp4", true},
                                         {"notes.", "image/jpeg", true},
                                         {"a.pdf", "image/png", false},
                                         {"a.MOV", "application/octet-stream", true},
                                         {"a.tiff", std::nullopt, false}})
    EXPECT_EQ(app::isSharedMedia(file(c.name, 1, c.mime)), c.media) << c.name;
}

TEST(SharedItems, SortingKeepsThirtyAndTheDocumentLimitsInArrivalOrder) {
  struct Case {
    const char* what;
    app::ShareArrival arrival;
    QStringList media, files;
    QList<SharedLeftOut> leftOut;
  };
  app::ShareArrival photos31, mixed, sizes, edges;
  QStringList thirty;
  for (int i = 0; i < 31; ++i) photos31.items << file(QStringLiteral("p%1.jpg").arg(i));
  for (int i = 0; i < 30; ++i) thirty << QStringLiteral("p%1.jpg").arg(i);
  for (int i = 0; i < 29; ++i) mixed.items << file(QStringLiteral("p%1.jpg").arg(i));
  mixed.items << file("a.pdf") << file("b.pdf") << file("c.pdf");
  for (const auto& [name, mib] : std::vector<std::pair<QString, qint64>>{
           {"20.pdf", 20}, {"30.pdf", 30}, {"25a.pdf", 25}, {"25b.pdf", 25}, {"25c.pdf", 25}, {"10.pdf", 10},
           {"5.pdf", 5}})
    sizes.items << file(name, mib * kMiB);
  edges.leftOut << SharedLeftOut{"movie.mkv", SharedRefusal::noSpace};
  edges.items << file("exact.txt", 26'214'400) << file("over.txt", 26'214'401) << file("empty.pdf", 0)
              << file("notes.") << file("photo.", 10, "image/jpeg") << file("tool.exe");
  const std::vector<Case> cases{
      {"thirty-one photos", photos31, thirty, {}, {{"p30.jpg", SharedRefusal::tooMany}}},
      {"twenty-nine photos and three documents",
       mixed,
       thirty.mid(0, 29),
       {"a.pdf"},
       {{"b.pdf", SharedRefusal::tooMany}, {"c.pdf", SharedRefusal::tooMany}}},
      {"one too big, one past 100 MiB, a smaller one still fits",
       sizes,
       {},
       {"20.pdf", "25a.pdf", "25b.pdf", "25c.pdf", "5.pdf"},
       {{"30.pdf", SharedRefusal::tooBig}, {"10.pdf", SharedRefusal::tooMuch}}},
      {"the platform's own refusals first, then the edges",
       edges,
       {},
       {"exact.txt"},
       {{"movie.mkv", SharedRefusal::noSpace},
        {"over.txt", SharedRefusal::tooBig},
        {"empty.pdf", SharedRefusal::unreadable},
        {"notes.", SharedRefusal::unsupported},
        {"photo.", SharedRefusal::unsupported},
        {"tool.exe", SharedRefusal::unsupported}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const app::SortedShare sorted = app::sortShared(c.arrival, fakeChatMime);
    EXPECT_EQ(names(sorted.media), c.media);
    EXPECT_EQ(names(sorted.files), c.files);
    EXPECT_EQ(sorted.leftOut, c.leftOut);
  }
}

TEST(SharedItems, LeftOutWordsNameFiveThenCountTheRest) {
  const app::AppLocalizations& t = app::uiTexts();
  EXPECT_EQ(app::leftOutWords(t, {{"big.pdf", SharedRefusal::tooBig}}),
            QStringLiteral("big.pdf (") + t.shareWhyTooBig(25) + QStringLiteral(")"));
  QList<SharedLeftOut> many;
  QStringList five;
  for (int i = 0; i < 7; ++i) many << SharedLeftOut{QStringLiteral("f%1.exe").arg(i), SharedRefusal::unsupported};
  for (int i = 0; i < 5; ++i) five << QStringLiteral("f%1.exe (").arg(i) + t.shareWhyUnsupported() + QStringLiteral(")");
  for (int i = 0; i < 3; ++i) many << SharedLeftOut{QStringLiteral("p%1.jpg").arg(i), SharedRefusal::tooMany};
  EXPECT_EQ(app::leftOutWords(t, many), five.join(", ") + " " + t.shareMoreLeftOut(2) + ". " +
                                            t.shareTooManyLeftOut(3, 30));
  EXPECT_EQ(app::leftOutWords(t, {{"p.jpg", SharedRefusal::tooMany}}), t.shareTooManyLeftOut(1, 30));
  EXPECT_EQ(app::leftOutWords(t, {}), QString());
}

}  // namespace
