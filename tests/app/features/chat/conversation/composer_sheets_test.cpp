// The composer's sheets: the attachment grid's columns and answers, the emoji sheet's sections,
// search, highlight and single pick, and the poll sheet's button, reason line and option rules; with
// the shots of each.
#include "app/core/domain/chat/data/chat_models.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/features/chat/logic/emoji_catalog.h"
#include "app/features/chat/ui/conversation/attachment_grid_sheet.h"
#include "app/features/chat/ui/conversation/emoji_sheet.h"
#include "app/features/chat/ui/conversation/poll_sheet.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/async/clock.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"

#include <QJsonArray>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <QMap>

#include <gtest/gtest.h>

namespace app {
namespace composer_sheets_test {

// Opens the composer's three sheets over a navigator's base page, drives them with taps, clicks
// and keys, and compares their answers with what was chosen. `Opened` starts a sheet's task and
// stores its answer, so a test can act on the open sheet and read the result after `settle`. The
// grid and emoji tests use it directly; `PollFixture` wraps it with a window and lookups by object
// name. Expected texts are English, so the tests that check behaviour set the locale first. The
// last test leaves the sheets open for screenshots.
void useEnglish() {
  AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
}

// Runs `open` in a window with a navigator; `result` holds what the sheet answered once it closed.
template <typename T>
struct Opened {
  // Two levels of optional: the outer one is empty while the sheet is open, the inner one is empty
  // when it closed without a choice. It is shared with the running coroutine, which may still
  // write after this object has gone.
  std::shared_ptr<std::optional<std::optional<T>>> result = std::make_shared<std::optional<std::optional<T>>>();
  // Static, with both arguments by value, so the coroutine's frame owns what it needs and never
  // reaches back through `this`.
  static QCoro::Task<void> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<std::optional<std::optional<T>>> into) {
    *into = co_await std::move(task);
  }
  // The task handle is dropped at the end of the constructor. A QCoro task starts at once and runs
  // on without its handle, so `keep` still delivers the answer later.
  Opened(sheettest::Window& w, QCoro::Task<std::optional<T>> task) {
    [[maybe_unused]] auto running = keep(std::move(task), result);
    sheettest::finishMotion(w.nav);
  }
  // Looks at the outer optional only, so a sheet dismissed without a choice counts as closed too.
  [[nodiscard]] bool closed() const { return result->has_value(); }
  // Has to succeed before `result` is dereferenced twice: until then the outer optional is empty.
  [[nodiscard]] bool settle() const { return sheettest::pumpUntil([&] { return closed(); }); }
};

// --- Attachment grid ---

TEST(AttachmentGrid, ColumnsKeepEveryCellAtMost140Wide) {
  struct Case {
    int width;
    int columns;
  };
  // The expected count is the smallest one that keeps a cell at 140 or less. 420 / 3 is exactly
  // 140, so three columns do; 421 needs a fourth. 1000 / 7 is about 142.9, so it takes eight.
  for (const Case& k : std::vector<Case>{{140, 1}, {141, 2}, {280, 2}, {366, 3}, {420, 3}, {421, 4}, {840, 6}, {1000, 8}})
    EXPECT_EQ(attachmentGridColumns(k.width), k.columns) << k.width;
}

TEST(AttachmentGrid, APhoneShowsTwoRowsOfThreeAndATapAnswersItsChoice) {
  useEnglish();
  // Declared ahead of the window and the sheets, so that it is destroyed after them and after the
  // scope that installs it.
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  sheettest::Window w(390, 844);
  Opened<AttachmentChoice> opened(w, showAttachmentGrid(w.base, allAttachmentChoices()));
  auto* grid = w.nav->findChild<AttachmentGrid*>();
  ASSERT_TRUE(grid);
  QList<int> tops;
  QList<int> lefts;
  // Collects the positions in the order of the choices, so index 3 is the first tile of the second
  // row in the checks below.
  for (AttachmentChoice choice : allAttachmentChoices()) {
    auto* tile = grid->findChild<QWidget*>("chat-attach-" + attachmentChoiceName(choice));
    ASSERT_TRUE(tile) << attachmentChoiceName(choice).toStdString();
    tops << tile->y();
    lefts << tile->x();
  }
  // The first row starts at 14, the second at 14 + 100 + 12 = 126.
  EXPECT_EQ(tops, QList<int>({14, 14, 14, 126, 126, 126})) << "rows of 100, 12 apart, in reading order";
  EXPECT_LT(lefts[0], lefts[1]);
  EXPECT_EQ(lefts[0], lefts[3]);
  sheettest::tap(grid->findChild<QWidget*>("chat-attach-poll"));
  ASSERT_TRUE(opened.settle());
  // The first star goes through the shared pointer, the second through the outer optional; what is
  // compared is the sheet's own optional answer.
  EXPECT_EQ(**opened.result, std::optional<AttachmentChoice>(AttachmentChoice::poll));

  // Closed without a tap: nothing.
  Opened<AttachmentChoice> again(w, showAttachmentGrid(w.base, allAttachmentChoices()));
  clock.advance(400);  // past the guard against a stray second click
  sheettest::tapBarrier(w.nav->top());
  ASSERT_TRUE(again.settle());
  // The outer optional is filled because the sheet closed, the inner one is empty because nothing
  // was chosen.
  EXPECT_FALSE(again.result->value().has_value());
}

// Wider than four cells of 140 but narrower than six: two even rows, not four tiles and two.
TEST(AttachmentGrid, AWideGridLeavesNoTilesAloneOnItsLastRow) {
  useEnglish();
  // By the limit of 140 alone, 560 would take four columns and leave two tiles over, and 690 would
  // take five and leave one.
  for (int width : {560, 690}) {
    AttachmentGrid grid(allAttachmentChoices());
    // No sheet lays this grid out, so the test gives it the height it asks for at that width.
    grid.resize(width, grid.heightForWidth(width));
    grid.show();
    QCoreApplication::processEvents();
    QMap<int, int> perRow;
    for (AttachmentChoice choice : allAttachmentChoices())
      ++perRow[grid.findChild<QWidget*>("chat-attach-" + attachmentChoiceName(choice))->y()];
    EXPECT_EQ(perRow.values(), QList<int>({3, 3})) << width;
    // 14 above the first row, two rows of 100 with 12 between them and 6 below: 232.
    EXPECT_EQ(grid.heightForWidth(width), 14 + 6 + 2 * 100 + 12) << width;
  }
}

// --- Emoji sheet ---

TEST(EmojiSheet, SectionsLeaveOutRecentsThatAreNoReaction) {
  useEnglish();
  const AppLocalizations& t = *AppLocalizations::current();
  // Reduces the sections to their ids, so that order and presence are compared in one go.
  auto ids = [](const QList<EmojiSection>& sections) {
    QStringList out;
    for (const EmojiSection& s : sections) out << s.id;
    return out;
  };
  const QStringList groups{"smileys", "people", "animals", "food", "travel", "activities", "objects", "symbols", "flags"};
  EXPECT_EQ(ids(emojiSheetSections(t, {})), QStringList{"default"} + groups);
  EXPECT_EQ(ids(emojiSheetSections(t, {"ok", " "})), QStringList{"default"} + groups) << "nothing allowed: no recent section";
  // "ok" stands between two emojis that are allowed, so dropping it must not disturb their order.
  const QList<EmojiSection> withRecent = emojiSheetSections(t, {"🔥", "ok", "👍"});
  ASSERT_EQ(withRecent[1].id, "recent");
  EXPECT_EQ(withRecent[1].emojis, QStringList({"🔥", "👍"})) << "in their order; 👍 stays in the default row too";
  EXPECT_EQ(withRecent[0].emojis, quickReactions());
  EXPECT_EQ(withRecent[0].label, "Default reactions");
  // Skips the default and recent sections, which repeat emojis from the groups. The remaining
  // sizes must add up to the catalog, so a group left out or an emoji listed one time too many
  // shows here.
  qsizetype all = 0;
  for (const EmojiSection& s : withRecent.mid(2)) all += s.emojis.size();
  EXPECT_EQ(all, emojiCatalog().size());
}

TEST(EmojiSheet, SearchHighlightRowsAndOnePick) {
  useEnglish();
  sheettest::Window w(390, 844);
  // Eight recent emojis: one full row of seven, then one emoji and six empty cells.
  const QStringList recent{"🔥", "👍", "🎉", "😀", "🙏", "✅", "🚗", "🏠"};
  Opened<QString> opened(w, showEmojiSheet(w.base, QStringLiteral("👍"), recent));
  auto* sheet = w.nav->findChild<EmojiSheet*>();
  ASSERT_TRUE(sheet);
  // Cells are data with a rectangle, not widgets, so the test reads them from the grid and clicks
  // the grid at their place.
  EmojiGrid* grid = sheet->grid();
  EXPECT_EQ(grid->labelIds().mid(0, 3), QStringList({"default", "recent", "smileys"}));
  const int defaults = int(quickReactions().size());
  // Cells 0 to 6 are the default row and 7 to 20 the two recent rows, so `recentCells[0]` is the
  // grid's cell 7.
  const QList<EmojiGrid::Cell> recentCells = grid->cells().mid(7, 14);  // the default row is one full row of seven
  ASSERT_EQ(defaults, 6);
  EXPECT_TRUE(grid->cells()[6].emoji.isEmpty()) << "the default row is filled up to seven";
  // With seven to a row, the eighth recent emoji opens the second row, at index 7.
  EXPECT_EQ(recentCells[7].emoji, "🏠");
  for (int i = 8; i < 14; ++i) EXPECT_TRUE(recentCells[i].emoji.isEmpty()) << i;
  EXPECT_EQ(recentCells[7].rect.left(), recentCells[0].rect.left()) << "the columns line up";
  int highlighted = 0;
  // Filler cells are walked too; a highlighted one would fail here because its emoji is empty.
  for (const EmojiGrid::Cell& c : grid->cells()) {
    if (c.highlighted) EXPECT_EQ(c.emoji, "👍");
    highlighted += c.highlighted;
  }
  EXPECT_EQ(highlighted, 3) << "my reaction in the default row, the recent row and its group";

  // Spaces search and find nothing; clearing brings the sections back at once.
  QLineEdit* search = sheet->search()->entry();
  // Deletes with a real key press, as a user would. Without this step the next `keyClicks` would
  // add to the text already there.
  auto clear = [&] {
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
  };
  QTest::keyClicks(search, QStringLiteral("   "));
  EXPECT_TRUE(sheet->showsEmpty());
  clear();
  QTest::keyClicks(search, QStringLiteral("thumbs"));
  EXPECT_FALSE(sheet->showsEmpty());
  EXPECT_TRUE(grid->labelIds().isEmpty()) << "hits come without labels";
  ASSERT_FALSE(grid->cells().isEmpty());
  EXPECT_EQ(grid->cells()[0].emoji, "👍");
  clear();
  EXPECT_FALSE(sheet->showsEmpty());
  EXPECT_EQ(grid->labelIds().first(), "default");

  // A tap picks; a second tap while the sheet goes changes nothing.
  const EmojiGrid::Cell fire = grid->cells()[7];
  ASSERT_EQ(fire.emoji, "🔥");
  QTest::mouseClick(grid, Qt::LeftButton, {}, fire.rect.center());
  // Comes before `settle`, while the sheet is on its way out; the answer must stay with the first
  // pick.
  sheet->pick(QStringLiteral("🎉"));
  ASSERT_TRUE(opened.settle());
  EXPECT_EQ(**opened.result, std::optional<QString>("🔥"));
}

// --- Poll sheet ---

struct PollFixture {
  // The order of these three members matters: the window must exist before the sheet opens on its
  // base page, and the sheet must be open before it can be looked up.
  sheettest::Window w{390, 844};
  Opened<PollDraft> opened{w, showPollSheet(w.base)};
  // Null when no sheet came up, so tests check it before use. The widget tree owns the sheet, not
  // this struct.
  PollSheet* sheet = w.nav->findChild<PollSheet*>();

  // The key is the object name of the line edit inside the field, not of the field itself. Gives
  // null when no field carries it.
  GlassPlainField* field(const QString& key) const {
    for (auto* f : sheet->findChildren<GlassPlainField*>())
      if (f->entry() && f->entry()->objectName() == key) return f;
    return nullptr;
  }
  // Replaces the whole text in one step. A failed assertion leaves only this function; the test
  // that called it runs on.
  void type(const QString& key, const QString& text) const {
    GlassPlainField* f = field(key);
    ASSERT_TRUE(f) << key.toStdString();
    f->setText(text);
  }
  [[nodiscard]] bool createEnabled() const { return sheet->createButton()->actionEnabled(); }
  [[nodiscard]] std::optional<QString> reason() const { return sheet->createButton()->options().reason; }
  [[nodiscard]] QWidget* find(const QString& key) const { return sheet->findChild<QWidget*>(key); }
  // Asks for visibility relative to the sheet, so the state of the window around it plays no part.
  // A view that does not exist counts as not shown.
  [[nodiscard]] bool shown(const QString& key) const {
    QWidget* v = find(key);
    return v && v->isVisibleTo(sheet);
  }
};

TEST(PollSheet, TheButtonAndItsReasonFollowWhatIsTyped) {
  useEnglish();
  struct Case {
    const char* what;
    QString question;
    QStringList options;
    bool valid;
    bool reason;
  };
  // A draft is valid with a question and two options that are more than spaces. The reason shows
  // only when something real has been typed and the draft is still not valid, so spaces alone
  // leave it hidden.
  const std::vector<Case> cases{
      {"a fresh sheet", "", {"", ""}, false, false},
      {"only a question", "Lunch?", {"", ""}, false, true},
      {"a question of spaces and no option", "   ", {"", ""}, false, false},
      {"a question of spaces and one option", "   ", {"Yes", ""}, false, true},
      {"a question of spaces and two options", "   ", {"Yes", "No"}, false, true},
      {"two options, no question", "", {"Yes", "No"}, false, true},
      {"a question and two options", "Lunch?", {"Yes", "No"}, true, false},
      {"options 1 and 3, 2 blank", "Lunch?", {"Yes", " ", "No"}, true, false},
  };
  for (const Case& k : cases) {
    // A new sheet for each case, so no text or added option carries over.
    PollFixture fx;
    ASSERT_TRUE(fx.sheet);
    // The sheet starts with two options, so only the case with three adds one.
    for (int i = 2; i < k.options.size(); ++i) fx.sheet->addOption();
    fx.type("poll-question", k.question);
    for (int i = 0; i < k.options.size(); ++i) fx.type(QStringLiteral("poll-option-%1").arg(i + 1), k.options[i]);
    EXPECT_EQ(fx.createEnabled(), k.valid) << k.what;
    EXPECT_EQ(fx.reason().has_value(), k.reason) << k.what;
    if (k.reason) EXPECT_EQ(*fx.reason(), "Add a question and at least two options.") << k.what;
  }

  // Created: blanks are dropped from the payload.
  PollFixture fx;
  // Option 2 exists but stays empty, and the question has spaces around it: the payload must lose
  // both.
  fx.sheet->addOption();
  fx.type("poll-question", " Lunch? ");
  fx.type("poll-option-1", "Yes");
  fx.type("poll-option-3", "No");
  sheettest::tap(fx.sheet->createButton());
  ASSERT_TRUE(fx.opened.settle());
  ASSERT_TRUE(fx.opened.result->value().has_value());
  const QJsonObject payload = fx.opened.result->value()->toPayload();
  EXPECT_EQ(payload.value("question").toString(), "Lunch?");
  const QJsonArray options = payload.value("options").toArray();
  ASSERT_EQ(options.size(), 2);
  // "No" was typed in the third field and comes second once the blank is dropped.
  EXPECT_EQ(options[1].toObject().value("text").toString(), "No");
}

TEST(PollSheet, OptionsGrowToSixAndGoOnlyWhenConfirmed) {
  useEnglish();
  pobi::FakeClock clock;
  pobi::ScopedClock scoped(clock);
  PollFixture fx;
  ASSERT_TRUE(fx.sheet);
  EXPECT_EQ(fx.sheet->optionCount(), 2);
  EXPECT_FALSE(fx.find("poll-remove-1")) << "two options cannot lose one";
  EXPECT_TRUE(fx.shown("poll-add-option"));
  // Starting from two, four taps reach six and the fifth must change nothing.
  for (int i = 0; i < 5; ++i) sheettest::tap(fx.find("poll-add-option"));
  EXPECT_EQ(fx.sheet->optionCount(), 6) << "six at most";
  EXPECT_FALSE(fx.shown("poll-add-option"));
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(fx.find(QStringLiteral("poll-remove-%1").arg(i))) << i;
  fx.type("poll-option-2", "Second");
  fx.type("poll-option-3", "Third");

  // Refused: the option and its text stay.
  sheettest::tap(fx.find("poll-remove-2"));
  sheettest::finishMotion(fx.w.nav);
  // The depth leaves out the base page: the poll sheet alone is 1, with the question over it 2.
  ASSERT_EQ(fx.w.nav->depth(), 2) << "the question stands over the poll sheet";
  clock.advance(400);
  sheettest::tapBarrier(fx.w.nav->top());
  sheettest::finishMotion(fx.w.nav);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return fx.w.nav->depth() == 1; }));
  EXPECT_EQ(fx.sheet->optionCount(), 6);
  // The draft counts from 0 and the field names from 1, so `options[1]` is "poll-option-2".
  EXPECT_EQ(fx.sheet->draft().options[1], "Second");

  // Confirmed: the later options move up and are numbered again.
  sheettest::tap(fx.find("poll-remove-2"));
  sheettest::finishMotion(fx.w.nav);
  GlassSheetButton* remove = nullptr;
  // Picked by label and visibility, so a button that is not on show is not taken for it.
  for (auto* b : fx.w.nav->findChildren<GlassSheetButton*>())
    if (b->options().label == "Remove" && b->isVisible()) remove = b;
  ASSERT_TRUE(remove);
  clock.advance(400);
  sheettest::tap(remove);
  // The option goes only after the question has answered its caller, hence the wait rather than a
  // direct check.
  ASSERT_TRUE(sheettest::pumpUntil([&] { return fx.sheet->optionCount() == 5; }));
  sheettest::finishMotion(fx.w.nav);
  EXPECT_EQ(fx.sheet->draft().options[1], "Third");
  EXPECT_EQ(fx.field("poll-option-2")->text(), "Third");
  EXPECT_TRUE(fx.shown("poll-add-option")) << "room for another again";

  // The header's close answers nothing, even with a valid draft.
  PollFixture closing;
  closing.type("poll-question", "Lunch?");
  closing.type("poll-option-1", "Yes");
  closing.type("poll-option-2", "No");
  ASSERT_TRUE(closing.createEnabled());
  // The clock stands still unless moved, so the new sheet's guard time has to be passed here as
  // well.
  clock.advance(400);
  sheettest::tap(closing.find("poll-close"));
  ASSERT_TRUE(closing.opened.settle());
  EXPECT_FALSE(closing.opened.result->value().has_value());
}

TEST(PollSheet, AnAddedOptionTakesWhatIsTypedNext) {
  useEnglish();
  PollFixture fx;
  ASSERT_TRUE(fx.sheet);
  // Qt gives a widget the keyboard focus only in the active window; without this the wait below
  // could not succeed.
  fx.w.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fx.w.window));
  fx.type("poll-option-1", "Yes");
  sheettest::tap(fx.find("poll-add-option"));
  // Looks the field up again on each round, because it may not exist yet or may lack the focus
  // right after the tap.
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    GlassPlainField* added = fx.field("poll-option-3");
    return added && added->entry()->hasFocus();
  })) << "the new field has the focus";
  QTest::keyClicks(QApplication::focusWidget(), "Maybe");
  // The draft keeps the blank second option in its place; only the payload leaves blanks out.
  EXPECT_EQ(fx.sheet->draft().options, (QStringList{"Yes", "", "Maybe"}));
}

// --- Shots ---

TEST(ComposerSheets, Shots) {
  // Builds a bare window for each variant, then opens the sheet on the navigator's base page. The
  // navigator gets a name because the second callback receives only the root widget.
  const auto shoot = [](const QString& name, const std::function<void(QWidget*)>& open) {
    pobitest::shootVariants(name, [](const pobitest::ShotVariant&) {
      auto* root = new QWidget;
      auto* nav = new pobi::Navigator(new QWidget, root);
      nav->setObjectName(QStringLiteral("shot-nav"));
      auto* l = new QVBoxLayout(root);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(nav);
      return root;
    }, [open](QWidget* root) {
      auto* nav = root->findChild<pobi::Navigator*>(QStringLiteral("shot-nav"));
      open(nav->basePage());
      sheettest::finishMotion(nav);
    });
  };
  // The task is dropped on purpose: nobody answers the sheet, which stays open for the shot.
  shoot(QStringLiteral("chat-attach-grid"), [](QWidget* at) { (void)showAttachmentGrid(at, allAttachmentChoices()); });
  shoot(QStringLiteral("chat-emoji-sheet"), [](QWidget* at) { (void)showEmojiSheet(at, QStringLiteral("👍"), {"🔥", "🙏"}); });
  shoot(QStringLiteral("chat-poll-sheet"), [](QWidget* at) {
    (void)showPollSheet(at);
    // Searched from the window, since the sheet lies over the base page and not inside it.
    if (auto* sheet = at->window()->findChild<PollSheet*>()) {
      // Adds a third option that stays empty, so the shot shows filled and blank fields together.
      sheet->addOption();
      for (auto* f : sheet->findChildren<GlassPlainField*>())
        if (f->entry()->objectName() == "poll-question") f->setText(QStringLiteral("Who takes the late round?"));
        else if (f->entry()->objectName() == "poll-option-1") f->setText(QStringLiteral("Hannah"));
        else if (f->entry()->objectName() == "poll-option-2") f->setText(QStringLiteral("Harry"));
    }
  });
}

}  // namespace composer_sheets_test
}  // namespace app
