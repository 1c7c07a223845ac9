// Which shared files go out, as what, the words for the ones left behind, and the job that sends them.
#include "app/core/i18n/ui_texts.h"
#include "app/core/platform/share_in.h"
#include "app/core/platform/share_in/share_key.h"
#include "app/core/platform/share_in/share_send_job.h"
#include "app/core/platform/share_in/shared_items.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using app::SharedFile;
using app::SharedLeftOut;
using app::SharedRefusal;

// The 64-bit type keeps products such as 30 * kMiB in qint64 arithmetic. The per-document limit
// tested below is 25 * 1'048'576 = 26'214'400 bytes.
constexpr qint64 kMiB = 1024 * 1024;

// Builds a shared file whose path follows from its name. The default size of 1000 is neither empty
// nor near a limit, so a case that leaves it out is judged by its name and type alone.
SharedFile file(const QString& name, qint64 size = 1000, std::optional<QString> mime = std::nullopt) {
  return SharedFile{QStringLiteral("/share/") + name, name, size, std::move(mime)};
}

// Stands in for the chat's own table of document types and knows just pdf and txt. A missing
// extension compares unequal to both texts, so it ends in nullopt like an unknown one; sortShared
// then has no type for the file and reports it as unsupported.
std::optional<QString> fakeChatMime(const std::optional<QString>& ext) {
  if (ext == QStringLiteral("pdf")) return QStringLiteral("application/pdf");
  if (ext == QStringLiteral("txt")) return QStringLiteral("text/plain");
  return std::nullopt;
}

// Keeps the order of the files, so comparing the result with a list of names checks the order as
// well as the selection.
QStringList names(const QList<SharedFile>& files) {
  QStringList out;
  for (const SharedFile& f : files) out << f.name;
  return out;
}

// The extension is what follows the last dot, in lower case: "a.b.PDF" gives "pdf". A name ending
// in a dot has none, while the leading dot of ".profile" counts like any other.
TEST(SharedItems, ExtensionsRefusalWordsAndWhatCountsAsMedia) {
  const std::vector<std::pair<QString, std::optional<QString>>> extensions{
      {"photo.JPG", "jpg"}, {"notes.", std::nullopt}, {".profile", "profile"}, {"README", std::nullopt},
      {"a.b.PDF", "pdf"}};
  for (const auto& [name, ext] : extensions) EXPECT_EQ(file(name).extension(), ext) << name.toStdString();

  EXPECT_EQ(app::sharedRefusalFromWord("tooBig"), SharedRefusal::tooBig);
  EXPECT_EQ(app::sharedRefusalFromWord("noSpace"), SharedRefusal::noSpace);
  // A word that names no known refusal becomes unreadable instead of failing, so an unexpected
  // reason from the platform still leaves the file listed as left out.
  EXPECT_EQ(app::sharedRefusalFromWord("full"), SharedRefusal::unreadable);

  struct Case {
    const char* name;
    std::optional<QString> mime;
    bool media;
  };
  // In these cases an extension outranks the reported type: "a.pdf" sent as image/png is no media,
  // and "a.MOV" is media despite its general type. The type decides where there is no extension,
  // as with "clip" and "notes.".
  for (const Case& c : std::vector<Case>{{"a.jpg", std::nullopt, true},
                                         {"a.tiff", "image/tiff", false},
                                         {"clip", "video/mp4", true},
                                         {"notes.", "image/jpeg", true},
                                         {"a.pdf", "image/png", false},
                                         {"a.MOV", "application/octet-stream", true},
                                         {"a.tiff", std::nullopt, false}})
    EXPECT_EQ(app::isSharedMedia(file(c.name, 1, c.mime)), c.media) << c.name;
}

// Three limits work together here: 30 items counting media and documents, 25 MiB for one document,
// and 100 MiB for the documents together. Files are taken in arrival order, and a refused one does
// not stop later ones from being taken.
TEST(SharedItems, SortingKeepsThirtyAndTheDocumentLimitsInArrivalOrder) {
  struct Case {
    const char* what;
    app::ShareArrival arrival;
    QStringList media, files;
    QList<SharedLeftOut> leftOut;
  };
  app::ShareArrival photos31, mixed, sizes, edges;
  QStringList thirty;
  // One photo past the limit: p0 to p29 are taken and p30, the thirty-first, is left out as
  // tooMany.
  for (int i = 0; i < 31; ++i) photos31.items << file(QStringLiteral("p%1.jpg").arg(i));
  for (int i = 0; i < 30; ++i) thirty << QStringLiteral("p%1.jpg").arg(i);
  // Media and documents share the count of 30: after 29 photos, a.pdf takes the last place and
  // b.pdf and c.pdf find none.
  for (int i = 0; i < 29; ++i) mixed.items << file(QStringLiteral("p%1.jpg").arg(i));
  mixed.items << file("a.pdf") << file("b.pdf") << file("c.pdf");
  // The running total goes 20, then 45, 70 and 95 with the three 25s, since 30.pdf is refused
  // alone and adds nothing. 10.pdf would make 105 and is refused as tooMuch, but 5.pdf brings the
  // total to exactly 100 and is taken, so both limits are inclusive.
  for (const auto& [name, mib] : std::vector<std::pair<QString, qint64>>{
           {"20.pdf", 20}, {"30.pdf", 30}, {"25a.pdf", 25}, {"25b.pdf", 25}, {"25c.pdf", 25}, {"10.pdf", 10},
           {"5.pdf", 5}})
    sizes.items << file(name, mib * kMiB);
  // A refusal the platform has already made travels in the arrival itself and must come out ahead
  // of those sortShared adds.
  edges.leftOut << SharedLeftOut{"movie.mkv", SharedRefusal::noSpace};
  // 26'214'400 bytes is exactly 25 MiB and passes; one byte more is tooBig. A size of 0 is
  // reported as unreadable. "photo." stays unsupported despite its image/jpeg type, although
  // isSharedMedia accepts such a name, so counting as media is not enough to be sent.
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
  // The trace adds the case's words to a failure, since the three comparisons alone would not show
  // which arrival was sorted.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const app::SortedShare sorted = app::sortShared(c.arrival, fakeChatMime);
    EXPECT_EQ(names(sorted.media), c.media);
    EXPECT_EQ(names(sorted.files), c.files);
    EXPECT_EQ(sorted.leftOut, c.leftOut);
  }
}

// Files refused as tooMany are counted in a closing sentence and not named; the others are named
// with their reason, up to five of them.
TEST(SharedItems, LeftOutWordsNameFiveThenCountTheRest) {
  const app::AppLocalizations& t = app::uiTexts();
  // A single refusal gives the name and the reason in brackets, with no separator or closing
  // sentence. The 25 handed to the text is the document limit in MiB.
  EXPECT_EQ(app::leftOutWords(t, {{"big.pdf", SharedRefusal::tooBig}}),
            QStringLiteral("big.pdf (") + t.shareWhyTooBig(25) + QStringLiteral(")"));
  QList<SharedLeftOut> many;
  QStringList five;
  // Seven unsupported files are two more than are named, hence shareMoreLeftOut(2) below.
  for (int i = 0; i < 7; ++i) many << SharedLeftOut{QStringLiteral("f%1.exe").arg(i), SharedRefusal::unsupported};
  for (int i = 0; i < 5; ++i) five << QStringLiteral("f%1.exe (").arg(i) + t.shareWhyUnsupported() + QStringLiteral(")");
  // These three come last in the list but do not raise the "more" number: it stays 7 - 5 = 2, and
  // they appear as 3 against the limit of 30.
  for (int i = 0; i < 3; ++i) many << SharedLeftOut{QStringLiteral("p%1.jpg").arg(i), SharedRefusal::tooMany};
  EXPECT_EQ(app::leftOutWords(t, many), five.join(", ") + " " + t.shareMoreLeftOut(2) + ". " +
                                            t.shareTooManyLeftOut(3, 30));
  // With nothing to name, the counting sentence stands alone, without the ". " that joins it to a
  // list of names.
  EXPECT_EQ(app::leftOutWords(t, {{"p.jpg", SharedRefusal::tooMany}}), t.shareTooManyLeftOut(1, 30));
  EXPECT_EQ(app::leftOutWords(t, {}), QString());
}

}  // namespace

namespace {

using app::ShareSendJob;

// The two messages cover both sides of the optional fields: m1 has a type, width and height, while
// m2 has no type, size or poster and its chat has no name. No message has landed yet.
ShareSendJob twoChatJob() {
  ShareSendJob job;
  job.userId = "u1";
  job.orgId = "o1";
  job.chats = {app::ShareSendChat{"c1", "Team", {app::ShareSendMessage{"m1", "photo", "/s/a.jpg", "a.jpg", "Hi",
                                                                       "image/jpeg", 640, 480, std::nullopt}}},
               app::ShareSendChat{"c2", std::nullopt, {app::ShareSendMessage{"m2", "file", "/s/b.pdf", "b.pdf", "",
                                                                             std::nullopt, std::nullopt,
                                                                             std::nullopt, std::nullopt}}}};
  return job;
}

// Writes a job, reads it back, and then shows how strict the reading is: a missing or wrongly
// typed required key rejects the whole job.
TEST(ShareSendJob, TheJobFileKeepsEveryKeyAndReadsBackOnlyWhole) {
  // "zz" and "aa" belong to no message of this job and are still kept, so landed is not filtered
  // against ids(), which lists the messages in chat order.
  const ShareSendJob job = twoChatJob().withLanded({"zz", "m2", "aa"});
  EXPECT_EQ(job.ids(), QStringList({"m1", "m2"}));
  const QJsonObject written = job.toJson();
  // A QSet has no fixed order of iteration, so without the sorting the same job could be written
  // as different texts.
  EXPECT_EQ(written.value("landed").toArray(), QJsonArray({"aa", "m2", "zz"})) << "sorted, whatever the order";
  const QJsonObject second = written.value("chats").toArray().at(1).toObject();
  // A missing optional value is written as an explicit null under its key, both for the chat's
  // name and for the message fields below.
  EXPECT_TRUE(second.contains("name") && second.value("name").isNull());
  const QJsonObject file = second.value("messages").toArray().at(0).toObject();
  for (const char* key : {"mime", "width", "height", "poster"})
    EXPECT_TRUE(file.contains(key) && file.value(key).isNull()) << key;

  // Going through the text covers writing and parsing together. The comparison covers the null
  // fields of the second message too, which must come back as nullopt.
  const std::optional<ShareSendJob> back = ShareSendJob::fromJson(job.toJsonText());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->chats, job.chats);
  EXPECT_EQ(back->landed, job.landed);

  struct Case {
    const char* what;
    std::optional<QString> text;
    bool reads;
  };
  // Holds just the four keys a message must have; the accepted case below builds on it.
  const QString msg = R"({"id":"m","kind":"photo","path":"/p","name":"n"})";
  // One bad entry deep inside is enough for refusal: the message with the number 1 as its id
  // differs from the accepted one in little more than that, yet the job as a whole does not read.
  const std::vector<Case> cases{
      {"no text", std::nullopt, false},
      {"an empty text", QString(), false},
      {"not JSON", "{job", false},
      {"no orgId", R"({"userId":"u"})", false},
      {"a chat without its id", R"({"userId":"u","orgId":"o","chats":[{"name":"x"}]})", false},
      {"a message id that is a number",
       R"({"userId":"u","orgId":"o","chats":[{"chatId":"c","messages":[{"id":1,"kind":"photo","path":"/p","name":"n"}]}]})",
       false},
      {"a chat entry that is not a map", R"({"userId":"u","orgId":"o","chats":[1]})", false},
      {"only the required keys", R"({"userId":"u","orgId":"o","chats":[{"chatId":"c","messages":[)" + msg + "]}]}",
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(ShareSendJob::fromJson(c.text).has_value(), c.reads) << c.what;

  // Optional parts are read more leniently than required ones. In landed, 3 and null are dropped
  // while "a" stays; the width 12.7 is cut to 12; a missing caption becomes an empty text.
  const auto loose = ShareSendJob::fromJson(
      R"({"userId":"u","orgId":"o","landed":["a",3,null],"chats":[{"chatId":"c","messages":[{"id":"m","kind":"photo","path":"/p","name":"n","width":12.7}]}]})");
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->landed, QSet<QString>({"a"})) << "only texts count as landed";
  EXPECT_EQ(loose->chats.at(0).messages.at(0).width, 12);
  EXPECT_EQ(loose->chats.at(0).messages.at(0).caption, QString());
}

// Chats are handled in the order of the job's chat list, and within a chat the items keep their
// own order. An item goes to a chat only if its ids hold a message id for that chat.
TEST(ShareSendJob, AnInboxJobSendsEachChatTheItemsWithItsIdsAndTheCaptionOnTheFirstItemOnly) {
  app::InboxJob inbox;
  inbox.id = "j1";
  inbox.userId = "u1";
  inbox.chats = {"a", "b", "c", "d"};
  inbox.chatTitles = {{"a", "Team"}};
  inbox.caption = "Look";
  inbox.folder = "/inbox/j1";
  // The last map gives the message id per chat: the photo goes to a and b, the video to a and c,
  // and d gets neither.
  inbox.items = {app::InboxItem{"photo", "one.jpg", "1.jpg", "image/jpeg", 10, 20, std::nullopt,
                                {{"a", "a1"}, {"b", "b1"}}},
                 app::InboxItem{"video", "two.mov", "2.mov", "video/quicktime", std::nullopt, std::nullopt,
                                "2.jpg", {{"a", "a2"}, {"c", "c2"}}}};
  // The second argument is the organisation to fall back on when the inbox job names none; the end
  // of the test sets one and it wins.
  const ShareSendJob job = app::inboxAsSendJob(inbox, "org-now");
  EXPECT_EQ(job.orgId, "org-now") << "the inbox job named no organisation";
  ASSERT_EQ(job.chats.size(), 4);
  EXPECT_EQ(job.chats[0].name, "Team");
  EXPECT_EQ(job.chats[1].name, std::nullopt);
  // Chat a comes first with both its items, then b and c. Grouping by item instead would give a1,
  // b1, a2, c2.
  EXPECT_EQ(job.ids(), QStringList({"a1", "a2", "b1", "c2"}));
  EXPECT_EQ(job.chats[0].messages[0].caption, "Look");
  EXPECT_EQ(job.chats[0].messages[1].caption, QString());
  // Items name their files relative to the job's folder, so the path and the poster are both
  // joined to it.
  EXPECT_EQ(job.chats[0].messages[1].poster, "/inbox/j1/2.jpg");
  EXPECT_EQ(job.chats[0].messages[0].path, "/inbox/j1/1.jpg");
  EXPECT_EQ(job.chats[1].messages.size(), 1) << "b has only the first item, with the caption";
  // The caption belongs to the first item of the job, not to the first message of a chat. Chat c
  // lacks that item and so gets no caption.
  EXPECT_EQ(job.chats[2].messages[0].caption, QString()) << "c's only item is not the job's first";
  EXPECT_TRUE(job.chats[3].messages.isEmpty()) << "a chat with nothing for it is kept";
  EXPECT_TRUE(job.landed.isEmpty());
  inbox.orgId = "org-shared";
  EXPECT_EQ(app::inboxAsSendJob(inbox, "org-now").orgId, "org-shared");
}

}  // namespace

namespace {

// The kept account is a text of member, session and the second it was saved, parted by slashes. It
// holds while its age is under 30 * 86'400 = 2'592'000 seconds; at exactly that age it no longer
// does.
TEST(ShareKey, TheKeptAccountHoldsForItsMemberAndSessionForUnderThirtyDays) {
  constexpr qint64 now = 1'800'000'000;
  constexpr qint64 day = 86'400;
  const auto saved = [](qint64 at) { return QStringLiteral("u1/s1/%1").arg(at); };
  struct Case {
    const char* what;
    std::optional<QString> account;
    QString user;
    std::optional<QString> session;
    bool holds;
  };
  // A time ahead of the clock gives a negative age, which is below the limit and holds. A missing
  // session equals the blank middle part of "u1//...". The text must split into exactly three
  // parts, and a time that is no number is refused.
  const std::vector<Case> cases{
      {"saved 29 days ago", saved(now - 29 * day), "u1", "s1", true},
      {"saved 30 days ago", saved(now - 30 * day), "u1", "s1", false},
      {"saved ahead of the clock", saved(now + day), "u1", "s1", true},
      {"another member", saved(now), "u2", "s1", false},
      {"another session", saved(now), "u1", "s2", false},
      {"no session against a blank one", "u1//" + QString::number(now), "u1", std::nullopt, true},
      {"two parts", "u1/s1", "u1", "s1", false},
      {"four parts", saved(now) + "/x", "u1", "s1", false},
      {"saved at 0", "u1/s1/0", "u1", "s1", false},
      {"saved at no number", "u1/s1/soon", "u1", "s1", false},
      {"nothing kept", std::nullopt, "u1", "s1", false},
  };
  // holds() gets the member and session as arguments, so the keeper needs just its clock here.
  // Fixing that clock makes the 30-day boundary exact instead of dependent on when the test runs.
  app::ShareInPlatform desktop(app::SharePhone::none);
  const app::ShareKeyKeeper keeper(desktop, {.rpc = {}, .userId = {}, .sessionId = {}, .config = {},
                                             .nowSeconds = [] { return now; }});
  for (const Case& c : cases) EXPECT_EQ(keeper.holds(c.account, c.user, c.session), c.holds) << c.what;
}

}  // namespace

namespace {

// The answer is tried in a fixed order: waiting, then a chat id that is not empty, then the files.
// If none of these yields anything, the result is nullopt.
TEST(ShareTake, ThePlatformsAnswerReadsAsWaitingAChatOrAnArrival) {
  // The fractional size is deliberate: platform numbers may come as reals, and the arrival must
  // hold the whole number 12.
  const QVariantMap photo{{"path", "/s/a.jpg"}, {"name", "a.jpg"}, {"size", 12.9}, {"mime", "image/jpeg"}};
  struct Case {
    const char* what;
    QVariant answer;
    QString reads;  // "none", "waiting", "chat:<id>", "arrival:<items>/<left out>" or "empty"
  };
  // A bad entry inside a list is skipped. Of three items just the photo survives, as 3 is no map
  // and "b" has no path; of two refusals the one without a name goes, giving 1/1. When skipping
  // leaves nothing at all, as with the item lacking a size, there is no arrival.
  const std::vector<Case> cases{
      {"no answer", QVariant(), "none"},
      {"waiting, with a chat too", QVariantMap{{"waiting", true}, {"openChat", "c1"}}, "waiting"},
      {"a suggested chat", QVariantMap{{"openChat", "c1"}}, "chat:c1"},
      {"an empty chat id falls through to the files", QVariantMap{{"openChat", ""}, {"items", QVariantList{photo}}},
       "arrival:1/0"},
      {"items without a size and nothing left out", QVariantMap{{"items", QVariantList{QVariantMap{
                                                                            {"path", "/s/a"}, {"name", "a"}}}}},
       "none"},
      {"malformed entries skipped, an unknown refusal unreadable",
       QVariantMap{{"items", QVariantList{photo, 3, QVariantMap{{"name", "b"}, {"size", 1}}}},
                   {"leftOut", QVariantList{QVariantMap{{"name", "big.mov"}, {"why", "full"}}, QVariantMap{{"why", "tooBig"}}}}},
       "arrival:1/1"},
      {"nothing could be read", QVariantMap{{"empty", true}}, "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<app::ShareTake> take = app::ShareTake::fromPlatform(c.answer);
    // Each outcome is turned into a short text so that one comparison checks both which
    // alternative was chosen and what it holds.
    QString reads = QStringLiteral("none");
    if (take) {
      if (std::holds_alternative<app::ShareWaiting>(take->value)) reads = QStringLiteral("waiting");
      else if (const auto* chat = std::get_if<app::ShareOpenChat>(&take->value)) reads = "chat:" + chat->chatId;
      else {
        // std::get throws if the value is not an arrival, so an unexpected alternative fails the
        // test instead of being misread.
        const auto& a = std::get<app::ShareArrival>(take->value);
        reads = a.empty ? QStringLiteral("empty")
                        : QStringLiteral("arrival:%1/%2").arg(a.items.size()).arg(a.leftOut.size());
      }
    }
    EXPECT_EQ(reads, c.reads);
  }
  const auto arrival = app::ShareArrival::fromPlatform(
      {{"items", QVariantList{photo}},
       {"leftOut", QVariantList{QVariantMap{{"name", "big.mov"}, {"why", "full"}}}},
       {"folder", "/s"}});
  ASSERT_TRUE(arrival);
  EXPECT_EQ(arrival->items.at(0).size, 12) << "a real size is cut to a whole number";
  // The unknown word changes the reason but does not drop the entry, so the file's name can still
  // be shown.
  EXPECT_EQ(arrival->leftOut.at(0), (SharedLeftOut{"big.mov", SharedRefusal::unreadable}));
  EXPECT_EQ(arrival->folder, "/s");
  EXPECT_EQ(arrival->chatId, std::nullopt);
  // A wrong type for the list itself or for the folder throws, unlike a bad entry inside a list,
  // which is skipped. A caller must therefore expect both an empty result and an exception.
  EXPECT_THROW((void)app::ShareArrival::fromPlatform({{"items", "a.jpg"}}), app::ShareFormatError);
  EXPECT_THROW((void)app::ShareArrival::fromPlatform({{"items", QVariantList{photo}}, {"folder", 3}}),
               app::ShareFormatError);
  // A file's type is a text or absent; anything else is a fault of the answer, not a file without one.
  QVariantMap typed = photo;
  typed.remove("mime");
  EXPECT_EQ(app::ShareArrival::fromPlatform({{"items", QVariantList{typed}}})->items.at(0).mime, std::nullopt);
  typed.insert("mime", QVariantList{"image/jpeg"});
  EXPECT_THROW((void)app::ShareArrival::fromPlatform({{"items", QVariantList{typed}}}), app::ShareFormatError);
  // QVariant can convert 7 to the text "7", so the reading has to check the stored type and not
  // merely ask for a string.
  typed.insert("mime", 7);
  // The same fault must pass through ShareTake as well; returning nullopt there would make it look
  // like no answer.
  EXPECT_THROW((void)app::ShareTake::fromPlatform(QVariantMap{{"items", QVariantList{typed}}}), app::ShareFormatError);
}

}  // namespace

namespace {

// Chats listed as done or refused are taken out while reading, so the remaining job holds just the
// work still to do.
TEST(InboxJob, ThePanelsJobsReadStrictlyWithoutTheChatsAlreadyHandled) {
  // The number under c3 is no usable message id and is dropped from the map, while the item itself
  // stays.
  const QString item = R"({"kind":"photo","name":"a.jpg","file":"1.jpg","mime":"image/jpeg","bytes":10,)"
                       R"("ids":{"c2":"m2","c3":5}})";
  // Of the chats, c1 is done, c3 is refused and 4 is no text, which leaves c2. The title for c9 is
  // dropped because it is a number.
  const auto jobs = app::InboxJob::listFrom(
      R"([{"id":"j","userId":"u","folder":"/f","chats":["c1","c2","c3",4],"done":["c1"],"refused":{"c3":"gone"},)"
      R"("chatTitles":{"c2":"Team","c9":1},"items":[)" + item + R"(]}, 7])");
  ASSERT_EQ(jobs.size(), 1) << "an entry that is not a map is skipped";
  EXPECT_EQ(jobs[0].chats, QStringList({"c2"}));
  EXPECT_EQ(jobs[0].chatTitles, (QMap<QString, QString>{{"c2", "Team"}}));
  EXPECT_EQ(jobs[0].caption, QString());
  ASSERT_EQ(jobs[0].items.size(), 1);
  EXPECT_EQ(jobs[0].items[0].ids, (QMap<QString, QString>{{"c2", "m2"}}));
  // No text and an empty text both mean that there are no jobs, not that the list is broken.
  EXPECT_TRUE(app::InboxJob::listFrom(std::nullopt).isEmpty());
  EXPECT_TRUE(app::InboxJob::listFrom(QString()).isEmpty());
  // A damaged map throws for the whole list, whereas an entry that is no map is skipped. The last
  // case shows that bytes must be whole: 1.5 is refused here, not cut like the width in a send
  // job.
  for (const char* broken : {R"({"id":"j"})", R"([{"id":"j","userId":"u"}])",
                             R"([{"id":"j","userId":"u","folder":"/f","chats":"c1"}])",
                             R"([{"id":"j","userId":"u","folder":"/f","refused":["c1"]}])",
                             R"([{"id":"j","userId":"u","folder":"/f","items":[{"kind":"photo","name":"a",)"
                             R"("file":"1","mime":"image/jpeg","bytes":1.5}]}])"})
    EXPECT_THROW((void)app::InboxJob::listFrom(QString::fromUtf8(broken)), app::ShareJobFormatError) << broken;
}

}  // namespace
