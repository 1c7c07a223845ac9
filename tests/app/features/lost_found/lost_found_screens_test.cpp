// The log and the form over fixed lists and a fake backend: tab counts, order and search; a
// collection shown at once and taken back on a refusal; the form's checks, its kinds, and a retry that
// reuses the id and the uploaded photo; with screenshots.
#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/session/app_providers.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/features/stock/lost_found/data/lost_found_repository.h"
#include "app/features/stock/lost_found/ui/lost_found_form_screen.h"
#include "app/features/stock/lost_found/ui/lost_found_screen.h"
#include "app/l10n/app_localizations.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using namespace app;

// The parse result is dereferenced unchecked, so `iso` has to be a valid time.
pobi::Instant at(const char* iso) { return *pobi::Instant::parse(QString::fromLatin1(iso)); }

// Without `collected` the item is a waiting one: the time and the name of the collection stay
// unset. With it, both are filled and the keeping date is counted from the collection instead of
// from now.
LostFoundItem item(const char* id, const char* name, LostFoundCategory category, const char* created,
                   std::optional<const char*> collected = std::nullopt) {
  LostFoundItem i;
  i.id = QString::fromLatin1(id);
  i.name = QString::fromLatin1(name);
  i.category = category;
  i.loggedByName = QStringLiteral("Hannah Reed");
  i.createdAt = at(created);
  // Counted from the present, so a waiting item is still within its time on whatever day the test
  // runs, although its other dates are fixed.
  i.keepUntil = pobi::Instant::now().addSecs(40 * 86400);
  i.foundPlaceName = QStringLiteral("Rose 4");
  i.foundOn = QDate(2026, 3, 1);
  i.leftKind = LeftKind::storage;
  i.leftPlaceName = QStringLiteral("Back office");
  if (collected) {
    i.collectedAt = at(*collected);
    i.collectedByName = QStringLiteral("Max Field");
    // Ten days after the collection: an item collected on 5 March at 09:00 is kept until 15 March
    // at 09:00.
    i.keepUntil = i.collectedAt->addSecs(10 * 86400);
  }
  return i;
}

// The list is taken by value so that the coroutine's frame owns it. A reference could dangle if
// the task ran after the caller's list was gone.
QCoro::Task<QList<LostFoundItem>> answer(QList<LostFoundItem> list) { co_return list; }
QCoro::Task<QList<LostFoundStorage>> areas(QList<LostFoundStorage> list) { co_return list; }

// Gives an empty string both when no toast is up and when the toast has no title, so comparing it
// with a real text fails cleanly in either case.
QString toast(QWidget* place) {
  ToastBar* bar = ToastHost::of(place)->current();
  if (!bar) return {};
  auto* title = bar->findChild<StyledText*>(QStringLiteral("toast-title"));
  return title ? title->text() : QString();
}

QStringList idsOf(const QList<LostFoundItem>& items) {
  QStringList ids;
  for (const LostFoundItem& i : items) ids << i.id;
  return ids;
}

QByteArray jpeg() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(40, 40, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Members are destroyed in reverse order, and the order here relies on it: the container holds the
// address of `client`, which in turn uses `http`, so the container has to go first.
struct LostFound : ::testing::Test {
  std::shared_ptr<pobitest::FakeTransport> http = std::make_shared<pobitest::FakeTransport>();
  // Automatic token refresh is off so that the client adds no refresh requests of its own to the
  // ones the tests record and count.
  pobi::BackendClient client{"http://backend.test", "anon", http, pobi::AuthOptions{.autoRefreshToken = false}};
  // Logged from newest to oldest, 4 March down to 1 March, with a and d waiting. The two collected
  // ones run the other way: b was logged after c but collected before it, so sorting by the wrong
  // date shows.
  QList<LostFoundItem> items{item("a", "Car keys", LostFoundCategory::keys, "2026-03-04T10:00:00Z"),
                             item("b", "Wallet", LostFoundCategory::bags, "2026-03-03T10:00:00Z", "2026-03-05T09:00:00Z"),
                             item("c", "Scarf", LostFoundCategory::clothes, "2026-03-02T10:00:00Z", "2026-03-06T09:00:00Z"),
                             item("d", "Black phone", LostFoundCategory::electronics, "2026-03-01T10:00:00Z")};
  QList<LostFoundStorage> storages{{QStringLiteral("s1"), QStringLiteral("Back office")}};
  std::unique_ptr<pobi::ProviderContainer> container;

  // The list providers read `items` and `storages` through the fixture each time they run, not
  // from a copy made here. A test can therefore change a list and invalidate its provider to have
  // the new one served.
  void SetUp() override {
    auto* self = this;
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {profileProvider.overrideWithValue(ProfileValue(Profile::fromJson(
                          {{"id", "m1"}, {"org_id", "o1"}, {"role", "manager"}, {"full_name", "Max Field"}}))),
                      supabaseClientProvider.overrideWithValue(&client),
                      lostFoundItemsProvider.overrideWith([self](pobi::Ref&) { return answer(self->items); }),
                      lostFoundStoragesProvider.overrideWith([self](pobi::Ref&) { return areas(self->storages); })}});
  }
  // Picks the recorded requests that change something, by a part of their address. Reads are left
  // out, so a list being loaded again does not disturb the counts. The requests are copied, so the
  // result stays as it was when more are sent.
  [[nodiscard]] std::vector<pobi::HttpRequest> writes(const QString& part) const {
    std::vector<pobi::HttpRequest> out;
    for (const auto& r : http->requests)
      if (r.method != "GET" && r.url.toString().contains(part)) out.push_back(r);
    return out;
  }
};

TEST_F(LostFound, TabsCountEverythingAndTheCollectedTabListsTheNewestCollectionFirst) {
  LostFoundScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  // Two of the four items wait, and the log opens on the waiting tab.
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownItems().size() == 2; }, 3000));
  EXPECT_EQ(idsOf(screen.shownItems()), QStringList({"a", "d"}));
  screen.setTab(LostFoundTab::collected);
  EXPECT_EQ(idsOf(screen.shownItems()), QStringList({"c", "b"})) << "c was collected last, though logged earlier";

  auto* search = screen.findChild<QLineEdit*>();
  ASSERT_NE(search, nullptr);
  // Real key events go to the search box, so its own change handling does the filtering, not a
  // call made by the test.
  QTest::keyClicks(search, QStringLiteral("nothing like it"));
  pobitest::settleView();
  EXPECT_TRUE(screen.shownItems().isEmpty());
  EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("lf-empty")), nullptr);
  EXPECT_EQ(screen.tabCounts(), std::pair(2, 2)) << "the tabs still count every item";
}

TEST_F(LostFound, ACollectionShowsAtOnceAndARefusalTakesItBack) {
  LostFoundScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(pobitest::waitUntil([&] { return screen.shownItems().size() == 2; }, 3000));

  // The answer has to be in place before the call that uses it. The refusal is recognised by its
  // code, and the toast is compared with the app's own text, not with the message sent here.
  http->answer(pobitest::jsonResponse(400, R"({"code":"LF004","message":"Only the office"})"));
  // Runs until the refusal has been dealt with, so the checks see the list after the item was put
  // back.
  pobitest::run(screen.setCollected(items[0], true));
  pobitest::settleView();
  EXPECT_EQ(idsOf(screen.shownItems()), QStringList({"a", "d"})) << "back on waiting";
  EXPECT_EQ(toast(&screen), uiTexts().lostFoundOnlyOffice());
  ASSERT_EQ(writes("lost_found_set_collected_v1").size(), 1u);
  // The body names the item and the wanted state, and nothing else; who collects is not sent.
  EXPECT_EQ(QJsonDocument::fromJson(writes("lost_found_set_collected_v1")[0].body).object(),
            QJsonObject({{"p_id", "a"}, {"p_collected", true}}));

  // The fixture's list is left as it is and still has a waiting. What the screen shows from here
  // on has to come from the change it holds itself.
  http->answer(pobitest::jsonResponse(204, ""));
  pobitest::run(screen.setCollected(items[0], true));
  pobitest::settleView();
  // Dropping the first entry leaves just d on the waiting tab.
  EXPECT_EQ(idsOf(screen.shownItems()), QStringList({"a", "d"}).mid(1));
  screen.setTab(LostFoundTab::collected);
  const LostFoundItem shown = screen.shownItems().first();
  EXPECT_EQ(shown.id, QStringLiteral("a")) << "until the list read back agrees";
  // The fixture's item a has no collector, so this name can come only from the signed-in profile.
  EXPECT_EQ(shown.collectedByName, QStringLiteral("Max Field"));
  EXPECT_EQ(toast(&screen), uiTexts().lostFoundCollectedToast());
}

TEST_F(LostFound, AnEmptyFormSaysWhatIsMissingAndSendsNothing) {
  LostFoundFormScreen form(*container, std::nullopt);
  form.resize(390, 844);
  form.show();
  const QString required = uiTexts().lostFoundRequired();
  // `validated()` does two things: it returns a draft or nothing, and it fills `errors()`. It has
  // to run before the errors are read.
  EXPECT_EQ(form.validated(), std::nullopt);
  // Four fields are missing but only three lines are shown below, because the category and the
  // name share the item card's line.
  EXPECT_EQ(form.errors(), (QHash<QString, QString>{{"category", required}, {"name", required},
                                                      {"found", required}, {"left", required}}));
  // One line after each card: the item card's (its category's, else its name's), the found card's and
  // the left card's, each between its card's last row and what follows the card.
  struct Line {
    // Holds object names: the error line, the widget that must end above it and the widget that
    // must start below it.
    const char* error;
    const char* after;
    const char* before;  // none: the last
  };
  const Line lines[] = {{"lf-error-item", "lf-add-photo", "lf-found-at"},
                        {"lf-error-found", "lf-date", "lf-left-storage"},
                        {"lf-error-left", "lf-left-pick", nullptr}};
  // Pending events run first so that layout and visibility are up to date. `isVisibleTo` asks
  // whether the line would show whenever the form does, so it does not depend on the form's window
  // being on screen. A hidden line counts as missing.
  const auto shown = [&](const char* error) {
    QCoreApplication::processEvents();
    auto* text = form.findChild<StyledText*>(QString::fromLatin1(error));
    return text && text->isVisibleTo(&form) ? text : nullptr;
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.error);
    StyledText* text = shown(line.error);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), required);
    // The widgets have different parents, so their places are compared only after being mapped to
    // the form.
    const int top = text->mapTo(&form, QPoint()).y();
    auto* above = form.findChild<QWidget*>(QString::fromLatin1(line.after));
    ASSERT_TRUE(above);
    EXPECT_GE(top, above->mapTo(&form, QPoint()).y() + above->height());
    if (!line.before) continue;
    auto* below = form.findChild<QWidget*>(QString::fromLatin1(line.before));
    ASSERT_TRUE(below);
    EXPECT_LE(top + text->height(), below->mapTo(&form, QPoint()).y());
  }
  // Counts the error lines of the whole form, so one that also appeared beside a single field
  // would raise the number above three.
  int errorLines = 0;
  for (FieldErrorLine* line : form.findChildren<FieldErrorLine*>()) errorLines += line->isVisibleTo(&form) ? 1 : 0;
  EXPECT_EQ(errorLines, 3) << "one line for each card, none inside them";
  // The item card's line stays for the name once a category is chosen, and goes with the name.
  form.setCategory(LostFoundCategory::keys);
  EXPECT_TRUE(shown("lf-error-item")) << "the name is still missing";
  // The line goes with the change of text alone; `validated()` is not called again in between.
  form.findChild<QPlainTextEdit*>(QStringLiteral("lf-name"))->setPlainText(QStringLiteral("keys"));
  EXPECT_FALSE(shown("lf-error-item"));

  auto* name = form.findChild<QPlainTextEdit*>(QStringLiteral("lf-name"));
  // One character over the limit: the 81st is cut off and the first 80 stay, instead of the whole
  // text being refused. The description does the same at 500.
  name->setPlainText(QString(81, QLatin1Char('x')));
  EXPECT_EQ(name->toPlainText().size(), 80);
  auto* desc = form.findChild<QPlainTextEdit*>(QStringLiteral("lf-desc"));
  desc->setPlainText(QString(501, QLatin1Char('y')));
  EXPECT_EQ(desc->toPlainText().size(), 500);
  form.setCategory(LostFoundCategory::electronics);
  form.setFoundAt(PlaceRef(FlatPlace{QStringLiteral("f1")}), QStringLiteral("Rose 4"));
  form.setStorage(storages[0]);
  // Going to another kind and back clears the chosen area, so the form again counts the place as
  // missing although an area was set just before.
  form.setLeftKind(LeftKind::place);
  form.setLeftKind(LeftKind::storage);
  (void)form.validated();
  EXPECT_EQ(form.errors().value("left"), required) << "switching kinds drops the area";

  auto* link = form.findChild<QLineEdit*>(QStringLiteral("lf-link"));
  form.setLeftKind(LeftKind::link);
  // Text is present but holds no web address, so the error is the one for a bad link, not the one
  // for an empty field.
  link->setText(QStringLiteral("on the hook by the door"));
  (void)form.validated();
  EXPECT_EQ(form.errors().value("left"), uiTexts().lostFoundLinkInvalid());
  form.setLeftKind(LeftKind::place);
  form.setLeftKind(LeftKind::link);
  EXPECT_EQ(link->text(), QStringLiteral("on the hook by the door")) << "the link text survives a switch";
  // The address is taken out of the sentence around it: the words before and after are dropped,
  // and its query part stays.
  link->setText(QStringLiteral("it is at https://maps.example/p?q=1 now"));
  const std::optional<LostFoundDraft> draft = form.validated();
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->leftLink, QStringLiteral("https://maps.example/p?q=1"));
  EXPECT_EQ(draft->foundFlatId, QStringLiteral("f1"));
  EXPECT_TRUE(http->requests.empty() || writes("lost_found_items").empty());
}

// In a right-to-left layout the form's text boxes show their hints and an empty box's caret at the
// right, beside their labels, and at the left in a left-to-right one.
TEST_F(LostFound, TheFormsHintsAndCaretsStartWhereTheLayoutStarts) {
  // The direction is set before the form is shown, and the link kind is chosen so that all three
  // boxes are in use.
  for (const Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
    LostFoundFormScreen form(*container, std::nullopt);
    form.setLayoutDirection(dir);
    form.resize(390, 844);
    form.setLeftKind(LeftKind::link);
    form.show();
    QCoreApplication::processEvents();
    for (const char* key : {"lf-name", "lf-desc", "lf-link"}) {
      SCOPED_TRACE(std::string(key) + (dir == Qt::RightToLeft ? " right to left" : " left to right"));
      auto* box = form.findChild<QWidget*>(QString::fromLatin1(key));
      ASSERT_TRUE(box);
      // A text box answers its caret in its viewport's place.
      QWidget* paper = box;
      if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) paper = plain->viewport();
      // Only the children are drawn, without the window background, onto white. Whatever turns out
      // clearly darker than white is then the hint's text.
      QImage shot(box->size(), QImage::Format_RGB32);
      shot.fill(Qt::white);
      box->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
      // Starts empty and grows by each dark pixel into the smallest rectangle around them all. If
      // nothing is drawn it stays empty, which the check below reports before any centre is
      // compared.
      QRect ink;
      for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
          if (qGray(shot.pixel(x, y)) < 215) ink |= QRect(x, y, 1, 1);
      ASSERT_FALSE(ink.isEmpty()) << "the hint is drawn";
      const bool right = dir == Qt::RightToLeft;
      if (right) EXPECT_GT(ink.center().x(), box->width() / 2);
      else EXPECT_LT(ink.center().x(), box->width() / 2);
      // The caret is given in the viewport's coordinates and moved into the box's. For a line edit
      // `paper` is the box itself, so the shift is zero.
      const QRect caret = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(paper->mapTo(box, QPoint()));
      if (right) EXPECT_GT(caret.x(), box->width() / 2) << "caret at " << caret.x();
      else EXPECT_LT(caret.x(), box->width() / 2) << "caret at " << caret.x();
    }
  }
}

// A click on a field row's title puts the typing into that row's field, whichever kind of field it is.
TEST_F(LostFound, AClickOnAFieldRowsTitleTypesIntoItsField) {
  const AppLocalizations& t = uiTexts();
  LostFoundFormScreen form(*container, std::nullopt);
  form.resize(390, 844);
  form.show();
  // `QApplication::focusWidget()` answers only within an active window, so without this the focus
  // check below could find nothing.
  QApplication::setActiveWindow(&form);
  form.setLeftKind(LeftKind::link);
  pobitest::settleView();
  // Looks only inside the field rows, since the same words may stand elsewhere in the form, and
  // skips titles that are hidden because another kind is chosen.
  const auto titleOf = [&](const QString& title) -> QWidget* {
    for (auto* row : form.findChildren<DraftDoorRow*>())
      for (auto* text : row->findChildren<StyledText*>())
        if (text->text() == title && text->isVisibleTo(&form)) return text;
    return nullptr;
  };
  // The fields are of two classes: a plain text box is tried first, and if there is none by that
  // name the field is a line edit.
  const auto typed = [&](const QString& key) -> QString {
    if (auto* box = form.findChild<QPlainTextEdit*>(key)) return box->toPlainText();
    return form.findChild<QLineEdit*>(key)->text();
  };
  struct Case {
    QString title;
    const char* field;
    QString text;
  };
  for (const Case& c : {Case{t.lostFoundItemLabel(), "lf-name", "Black phone"},
                        Case{t.lostFoundDescriptionLabel(), "lf-desc", "Cracked screen"},
                        Case{t.lostFoundLeftLink(), "lf-link", "https://maps.example/p"}}) {
    SCOPED_TRACE(c.field);
    QWidget* title = titleOf(c.title);
    ASSERT_NE(title, nullptr);
    // The click lands on the title's own label, away from the field, so focus reaches the field
    // only if the row passes it on.
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the typing would be lost";
    EXPECT_EQ(focus->objectName(), QString::fromLatin1(c.field));
    // The keys go to whatever has the focus, not to the field looked up by name, so text in the
    // field shows that the focus was right.
    QTest::keyClicks(focus, c.text);
    EXPECT_EQ(typed(QString::fromLatin1(c.field)), c.text);
  }
}

TEST_F(LostFound, ARetryAfterAFailedInsertReusesTheIdAndTheUploadedPhoto) {
  LostFoundFormScreen form(*container, std::nullopt);
  form.resize(390, 844);
  form.show();
  form.setCategory(LostFoundCategory::electronics);
  form.findChild<QPlainTextEdit*>(QStringLiteral("lf-name"))->setPlainText(QStringLiteral("Black phone"));
  form.setFoundAt(PlaceRef(FlatPlace{QStringLiteral("f1")}), QStringLiteral("Rose 4"));
  form.setStorage(storages[0]);
  const QByteArray bytes = jpeg();
  form.setPhoto(PickedPhoto{.name = QStringLiteral("phone.jpg"), .bytes = bytes, .mimeType = QStringLiteral("image/jpeg"),
                            .posterBytes = bytes});
  // Lets the upload succeed and fails only the insert, so the first save stops with the photo
  // stored and the row missing.
  http->handler = [](const pobi::HttpRequest& r) {
    if (r.url.path().contains(QStringLiteral("/storage/"))) return pobitest::jsonResponse(200, R"({"Key":"x"})");
    if (r.method == "POST" && r.url.path().endsWith(QStringLiteral("lost_found_items")))
      return pobitest::jsonResponse(503, R"({"message":"down"})");
    return pobitest::jsonResponse(200, "[]");
  };
  // The failed insert does not throw out of `save()`. The form is also no longer busy afterwards,
  // which is what lets the user press save again.
  pobitest::run(form.save());
  // The exact number of uploads is not fixed here. It is at least one, and the retry must leave it
  // unchanged.
  const size_t uploads = writes("/storage/").size();
  EXPECT_GE(uploads, 1u);
  ASSERT_EQ(writes("lost_found_items").size(), 1u);
  EXPECT_FALSE(form.busy());
  // From here on every request succeeds, so a photo sent again would go through unnoticed if the
  // uploads were not counted.
  http->handler = [](const pobi::HttpRequest&) { return pobitest::jsonResponse(201, ""); };
  pobitest::run(form.save());
  EXPECT_EQ(writes("/storage/").size(), uploads) << "the photo is not sent twice";
  const auto inserts = writes("lost_found_items");
  ASSERT_EQ(inserts.size(), 2u);
  const QJsonObject first = QJsonDocument::fromJson(inserts[0].body).object();
  const QJsonObject second = QJsonDocument::fromJson(inserts[1].body).object();
  // With the same id, both attempts stand for one item, and the same path makes the second row
  // point at the photo already stored.
  EXPECT_EQ(first["id"], second["id"]);
  EXPECT_EQ(second["photo_path"], first["photo_path"]);
  // The first part of the path is the organisation's id from the fixture's profile.
  EXPECT_TRUE(second["photo_path"].toString().startsWith(QStringLiteral("o1/")));
  EXPECT_EQ(second["created_by"], "m1");
}

TEST_F(LostFound, TheSheetShowsTheItemAndAnswersItsAction) {
  sheettest::Window window;
  // A copy, so the changes below leave the fixture's list alone.
  LostFoundItem linked = items[1];  // collected
  linked.description = QStringLiteral("Brown leather, two cards inside");
  linked.leftKind = LeftKind::link;
  linked.leftLink = QStringLiteral("https://maps.example/p");
  // The sheet opens here and its result is read later through `answer`, which hides the free
  // function of that name for the rest of this test.
  auto answer = sheettest::watchTask(showLostFoundDetail(window.nav, *container, linked));
  // Runs the opening animation to its end, so the sheet's widgets are in place before they are
  // looked up and tapped.
  sheettest::finishMotion(window.nav);
  QWidget* sheet = window.window.findChild<QWidget*>(QStringLiteral("lf-detail"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("lf-open-link")), nullptr);
  EXPECT_NE(sheet->findChild<QWidget*>(QStringLiteral("lf-detail-kept")), nullptr);
  auto* main = sheet->findChild<GlassSheetButton*>(QStringLiteral("lf-collected"));
  ASSERT_NE(main, nullptr);
  sheettest::tap(main);
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return answer->done; }));
  // The value is an optional inside an optional: the task's result, and in it the chosen action.
  // `value_or` folds both kinds of "nothing" into one.
  EXPECT_EQ(answer->value.value_or(std::nullopt), LostFoundAction::notCollected) << "a collected item is undone";

  // A link kind without a link shows the place row instead.
  linked.leftLink.reset();
  auto second = sheettest::watchTask(showLostFoundDetail(window.nav, *container, linked));
  sheettest::finishMotion(window.nav);
  ASSERT_NE(window.nav->top(), nullptr);
  // The search is kept to the top sheet's content, so a widget left over from the first sheet
  // cannot answer for the second.
  QWidget* shownSheet = window.nav->top()->content();
  ASSERT_NE(shownSheet->findChild<QWidget*>(QStringLiteral("lf-detail-kept")), nullptr);
  EXPECT_EQ(shownSheet->findChild<QWidget*>(QStringLiteral("lf-open-link")), nullptr);
  // Closing the sheet without a tap still finishes the task, with no action as its answer.
  window.nav->pop();
  ASSERT_TRUE(pobi::test::pumpUntil([&] { return second->done; }));
  EXPECT_EQ(second->value.value_or(std::nullopt), std::nullopt);
}

TEST_F(LostFound, Screenshots) {
  // The sheet needs a navigator to open on, so the first callback builds a bare one and the second
  // finds it by name and opens the sheet.
  pobitest::shootVariants(QStringLiteral("lost-found-detail"), [&](const pobitest::ShotVariant&) {
    auto* root = new QWidget;
    auto* nav = new pobi::Navigator(new QWidget, root);
    nav->setObjectName(QStringLiteral("shot-nav"));
    auto* l = new QVBoxLayout(root);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    return root;
  }, [&](QWidget* root) {
    auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
    LostFoundItem shown = items[1];
    shown.description = QStringLiteral("Brown leather, two cards inside");
    (void)showLostFoundDetail(nav, *container, shown);
    // Without this the picture could catch the sheet halfway through its opening.
    sheettest::finishMotion(nav);
  });
  pobitest::shootVariants(QStringLiteral("lost-found"), [&](const pobitest::ShotVariant&) {
    return new LostFoundScreen(*container);
  });
  // Validating the empty form is what brings up its error lines. The cast holds because the
  // builder just above returns that very class.
  pobitest::shootVariants(QStringLiteral("lost-found-form-errors"), [&](const pobitest::ShotVariant&) {
    auto* form = new LostFoundFormScreen(*container, std::nullopt);
    return form;
  }, [](QWidget* w) {
    (void)static_cast<LostFoundFormScreen*>(w)->validated();
    pobitest::settleView();
  });
  // Given an item instead of nothing, the form opens to edit it, with its fields filled.
  pobitest::shootVariants(QStringLiteral("lost-found-form-edit"), [&](const pobitest::ShotVariant&) {
    LostFoundItem edited = items[0];
    edited.description = QStringLiteral("Blue key ring with a small torch");
    return new LostFoundFormScreen(*container, edited);
  });
  // The provider has already served the full list, so emptying `items` changes nothing until it is
  // invalidated and runs again. This stays last because the pictures above still use `items[0]`
  // and `items[1]`.
  items = {};
  container->invalidate(lostFoundItemsProvider);
  pobitest::shootVariants(QStringLiteral("lost-found-empty"), [&](const pobitest::ShotVariant&) {
    return new LostFoundScreen(*container);
  });
}

}  // namespace
