/*
 * Shows the assistant's notes as a scrolling column of cards and lets a member add, reword or
 * remove them. render() rebuilds the column from three watched providers and three local
 * collections: added_ for notes saved here, overrides_ for reworded texts, pending_ for ids being
 * deleted. rememberSomething(), edit() and remove() are coroutines that ask in a sheet, call the
 * repository and run rebuildNow() to show the change. Editing and removing change the local state
 * first and put it back if the call throws, while adding waits for the saved note. A QPointer is
 * tested before the screen is touched after an await.
 */
#include "app/features/assistant/ui/memory_screen.h"

#include "app/core/time/icu_patterns.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/assistant/ui/assistant_canvas.h"
#include "app/features/assistant/ui/message_bubble.h"
#include "app/l10n/app_localizations.h"
#include "app/core/ui/paint/ui_paint.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Marks the organisation's name in the intro text. kBubbleGold in message_bubble.cpp holds the
// same three numbers separately, so changing one leaves the other as it is.
const QColor kMemoryGold(226, 190, 122);

// Paints a rounded card behind whatever layout is put on it. The dark face has a fixed fill and no
// border; the light one reads the theme at each paint and gets a hairline. The radii, 18 dark and
// 20 light, match the setBorderRadius() calls on the wrappers around these faces, so they have to
// change together.
class MemoryCardFace : public QWidget {
 public:
  explicit MemoryCardFace(bool dark) : dark_(dark) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the one-pixel border on whole pixels: on a face 100 wide the path
    // runs from 0.5 to 99.5, so the stroke covers 0 to 1 and 99 to 100 and isn't cut at the edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dark_ ? 18 : 20, dark_ ? 18 : 20);
    p.fillPath(card, dark_ ? QColor(34, 30, 25) : AppTheme::colors().surface);
    if (!dark_) {
      p.setPen(QPen(AppTheme::colors().hairline, 1));
      p.drawPath(card);
    }
  }

 private:
  bool dark_;
};

// Builds one small tinted label for a card; nullopt leaves the glyph out, as the date chip does.
// The tint and the glyph colour are read once here, so a chip keeps the colours that were current
// when its card was built.
QWidget* memoryChip(const QString& label, std::optional<LumoGlyph> glyph) {
  auto* chip = new QWidget;
  chip->setFixedHeight(24);
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 0, 9, 0);
  row->setSpacing(4);
  if (glyph) row->addWidget(new LumoIcon(*glyph, 11, AppTheme::colors().muted), 0, Qt::AlignVCenter);
  auto* text = new StyledText(label, [] { return AppType::style(400, 12, AppTheme::colors().muted, 1.2); });
  text->setShrinkToFit(true);
  row->addWidget(text, 0, Qt::AlignVCenter);
  chip->setAutoFillBackground(true);
  QPalette pal = chip->palette();
  pal.setColor(QPalette::Window, AppTheme::alpha(AppTheme::colors().accent, 0.08));
  chip->setPalette(pal);
  return chip;
}

}  // namespace

// A null result means the text is accepted; otherwise the caller's own refusal comes back. size()
// counts UTF-16 units, so 500 plain letters pass, 501 don't, and an emoji outside the basic plane
// uses up two.
std::optional<QString> MemoryScreen::checkNote(const QString& text, const QString& refusal) {
  if (text.isEmpty() || text.size() > 500) return refusal;
  return std::nullopt;
}

// The change to local time has to come before date() cuts the day out: 23:30 UTC on 27 December is
// already 28 December on a device at UTC+1.
QString MemoryScreen::dateText(const pobi::Instant& createdAt, const QString& localeName) {
  // The skeleton, not a fixed pattern: "28. Dez." in German, "28 déc." in French, "28 Dec" in English.
  return formatDateSkeleton(WallTime(createdAt.toDateTime().toLocalTime().date()), QStringLiteral("MMMd"), localeName);
}

// Sets up the fixed frame once; later renders only replace what is inside column_.
MemoryScreen::MemoryScreen(pobi::ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("assistant-memory"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // The host follows the viewport's width, so long notes wrap instead of running sideways, where
  // no scroll bar would reach them.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* host = new QWidget;
  column_ = new QVBoxLayout(host);
  column_->setContentsMargins(16, 12, 16, 24);
  column_->setSpacing(12);
  scroll->setWidget(host);
  outer->addWidget(scroll);
  // column_ has to exist by now, because render() fills it. The other methods call rebuildNow()
  // themselves, since added_, pending_ and overrides_ are plain members that the scope doesn't
  // watch.
  watch_ = new pobi::WatchScope(this, container_, [this] { render(); });
  watch_->rebuildNow();
}

// The button goes to the caller without this screen as its parent, so it may outlive the screen;
// the QPointer in its tap handler then turns a late tap into nothing.
std::vector<QWidget*> MemoryScreen::titleActions() {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* body = new MemoryCardFace(true);
  body->setFixedHeight(40);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(14, 0, 16, 0);
  row->setSpacing(6);
  row->addWidget(new LumoIcon(LumoGlyph::plus, 16, AppTheme::colors().cream), 0, Qt::AlignVCenter);
  auto* label = new StyledText(t.assistantMemoryAdd(), [] { return AppType::style(600, 14, AppTheme::colors().cream, 1.2); });
  label->setNoWrap(true);
  row->addWidget(label, 0, Qt::AlignVCenter);
  auto* press = new PressFeedback(body, PressKind::pill);
  press->setBorderRadius(18);
  press->setObjectName(QStringLiteral("memory-remember"));
  press->setAccessibleName(t.assistantMemoryAdd());
  QPointer<MemoryScreen> self(this);
  // Dropping the task doesn't stop it: a QCoro task starts at once and runs on without its handle.
  // The card handlers rely on the same.
  press->setOnTap([self] { if (self) (void)self->rememberSomething(); });
  return {press};
}

// Throws away and rebuilds everything in the column on each call, so no pointer to a card may be
// kept from one render to the next.
void MemoryScreen::render() {
  const AppLocalizations& t = AppLocalizations::of(this);
  // A layout item doesn't own its widget, so both have to go. deleteLater() waits for the event
  // loop, which keeps a widget alive if its own handler led to this render.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // The three watches come before the early return below, so a render that shows only the skeleton
  // has still watched each provider.
  const auto profile = watch_->watch(profileProvider);
  const auto memberships = watch_->watch(myMembershipsProvider);
  const auto stored = watch_->watch(assistantMemoryProvider);
  // Two checks are needed wherever this is used: me is null while the provider holds no value, and
  // *me is empty when it holds one without a profile.
  const ProfileValue* me = profile.valueOrNull();
  std::optional<QString> orgName;
  if (me && *me && memberships.valueOrNull())
    for (const OrgMembership& m : *memberships.valueOrNull())
      if (m.orgId == (*me)->orgId()) {
        orgName = m.name;
        break;
      }
  // The skeleton is only for a first load with nothing to show. A reload that still holds a value
  // keeps its cards, and so does a note added meanwhile; a failure without a value falls through
  // to the empty heading.
  if (!stored.hasValue() && stored.isLoading() && added_.isEmpty()) {
    column_->addWidget(new SkeletonList(4, 72, AsyncLoadingShape::cards));
    column_->addStretch(1);
    return;
  }
  QList<MemoryNote> notes;
  const QList<MemoryNote> server = stored.valueOrNull() ? *stored.valueOrNull() : QList<MemoryNote>{};
  // A note added here counts only until the provider's list has the same id. With added_ [c] and
  // server [b, a] the result is [c, b, a]; once the server sends [c, b, a], the local c is skipped
  // and nothing shows twice.
  for (const MemoryNote& n : added_)
    if (std::none_of(server.begin(), server.end(), [&](const MemoryNote& s) { return s.id == n.id; })) notes << n;
  notes << server;
  // Filtering comes after the merge, so a note being deleted vanishes whichever list it came from,
  // and the count in the heading drops with it.
  notes.removeIf([this](const MemoryNote& n) { return pending_.contains(n.id); });

  if (orgName && !orgName->isEmpty()) {
    auto* intro = new MemoryCardFace(true);
    intro->setObjectName(QStringLiteral("memory-intro"));
    auto* row = new QHBoxLayout(intro);
    row->setContentsMargins(14, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(kAssistantTile(36, 12, 16), 0, Qt::AlignTop);
    auto* text = new QLabel;
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    // Sentence and name are both escaped before the search, so they still match: "A & B" is "A
    // &amp; B" in each. Escaping also keeps a name with angle brackets from being read as markup
    // by the rich text label.
    const QString whole = t.assistantMemoryIntro(*orgName).toHtmlEscaped();
    text->setFont(fontFor(AppType::style(400, 14.5), whole));
    const QString name = orgName->toHtmlEscaped();
    const qsizetype at = whole.indexOf(name);
    const QString cream = AppTheme::colors().cream.name();
    // If the translated sentence doesn't contain the name, it is shown whole in one colour. The
    // values go in through a single arg() call, because chained calls would also replace a "%1"
    // that happens to stand in the name.
    text->setText(at < 0 ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(cream, whole)
                         : QStringLiteral("<span style=\"color:%1\">%2<span style=\"font-weight:600;color:%3\">%4</span>%5</span>")
                               .arg(cream, whole.left(at), kMemoryGold.name(), name, whole.mid(at + name.size())));
    row->addWidget(text, 1);
    column_->addWidget(intro);
  }
  const QString heading = notes.isEmpty() ? t.assistantMemoryNone() : t.assistantMemoryCount(notes.size());
  auto* header = new StyledText(heading.toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().faint, 1.3, 1.1); });
  header->setObjectName(QStringLiteral("memory-count"));
  column_->addWidget(header);
  const QString myId = me && *me ? (*me)->id() : QString();
  const bool admin = me && *me && (*me)->role() == AppRole::admin;
  for (const MemoryNote& n : notes) {
    // A note without createdBy is nobody's own, so only an admin gets its bin.
    const bool mine = n.createdBy && *n.createdBy == myId;
    column_->addWidget(card(n, mine, mine || admin));
  }
  column_->addStretch(1);
}

// Returns the bare face for other people's notes and a tappable wrapper for the member's own, so
// the caller must add the returned widget and not assume its type. An admin can therefore get a
// bin on a card that doesn't open for editing.
QWidget* MemoryScreen::card(const MemoryNote& note, bool mine, bool canRemove) {
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* face = new MemoryCardFace(false);
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(12, 12, 8, 12);
  row->setSpacing(12);
  auto* well = new QWidget;
  well->setFixedSize(34, 34);
  auto* wellRow = new QHBoxLayout(well);
  wellRow->setContentsMargins(0, 0, 0, 0);
  wellRow->addWidget(new LumoIcon(LumoGlyph::star4, 16, AppTheme::colors().accent), 0, Qt::AlignCenter);
  row->addWidget(well, 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(8);
  // A reworded text wins over the one in the note, which may still be the old one.
  auto* text = new StyledText(overrides_.value(note.id, note.text), [] { return AppType::style(400, 15, {}, 1.4); });
  text->setObjectName(QStringLiteral("memory-text-") + note.id);
  words->addWidget(text);
  auto* chips = new AssistantWrapRow(6);
  if (note.flatName) chips->add(memoryChip(*note.flatName, LumoGlyph::houseOutline));
  if (note.authorName) chips->add(memoryChip(*note.authorName, LumoGlyph::person));
  chips->add(memoryChip(dateText(note.createdAt, t.localeName()), std::nullopt));
  if (note.isAssistant()) chips->add(memoryChip(t.assistantMemoryByAssistant(), LumoGlyph::star4));
  words->addWidget(chips);
  row->addLayout(words, 1);
  QPointer<MemoryScreen> self(this);
  if (canRemove) {
    auto* bin = new QWidget;
    bin->setFixedSize(44, 44);
    auto* binRow = new QHBoxLayout(bin);
    binRow->setContentsMargins(0, 0, 0, 0);
    binRow->addWidget(new LumoIcon(LumoGlyph::trashBin, 18, AppTheme::colors().muted), 0, Qt::AlignCenter);
    auto* press = new PressFeedback(bin, PressKind::pill);
    press->setBorderRadius(22);
    press->setObjectName(QStringLiteral("memory-delete-") + note.id);
    press->setToolTip(t.commonRemove());
    press->setAccessibleName(t.commonRemove());
    // The note is captured by value, since the reference passed to card() points into a list that
    // is gone once render() returns.
    press->setOnTap([self, note] { if (self) (void)self->remove(note); });
    row->addWidget(press, 0, Qt::AlignTop);
  }
  if (!mine) return face;
  auto* tap = new PressFeedback(face, PressKind::card);
  tap->setBorderRadius(20);
  tap->setObjectName(QStringLiteral("memory-note-") + note.id);
  tap->setOnTap([self, note] { if (self) (void)self->edit(note); });
  return tap;
}

// Returns silently when there is no profile, because the organisation and the author's id are both
// needed for saving.
QCoro::Task<void> MemoryScreen::rememberSomething() {
  QPointer<MemoryScreen> self(this);
  const auto profile = container_.read(profileProvider);
  const ProfileValue* me = profile.valueOrNull();
  if (!me || !*me) co_return;
  const QString orgId = (*me)->orgId(), memberId = (*me)->id();
  const AppLocalizations& t = AppLocalizations::of(this);
  const QString refusal = t.assistantMemoryHint();
  auto asking = showSheetPrompt(this, {.title = t.assistantMemoryAdd(), .label = t.assistantMemoryHint(), .minLines = 3,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("memory-field"),
                                       .validate = [refusal](const QString& s) { return checkNote(s, refusal); },
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> answer = co_await std::move(asking);
  // self is tested first: the sheet can stay open for as long as the member likes, and the screen
  // may be closed meanwhile.
  if (!self || !answer || answer->isEmpty()) co_return;
  try {
    auto adding = container_.read(assistantRepositoryProvider).addMemory(*answer, orgId, memberId);
    const MemoryNote note = co_await std::move(adding);
    if (!self) co_return;
    // Shows the note at once, without waiting for the provider's list to include it.
    added_.prepend(note);
    watch_->rebuildNow();
    AppFeedback::success(this, t.assistantMemorySaved());
  } catch (...) {
    // The failure is reported even when the screen is gone; only the message to the member needs a
    // live widget.
    CrashReporting::report(QStringLiteral("memory add"), std::current_exception());
    if (self) AppFeedback::error(this, t.assistantMemorySaveFailed());
  }
}

// The note is taken by value so that it lives in the coroutine's frame; the card that started the
// edit is deleted by the rebuild below.
QCoro::Task<void> MemoryScreen::edit(MemoryNote note) {
  QPointer<MemoryScreen> self(this);
  const AppLocalizations& t = AppLocalizations::of(this);
  const QString refusal = t.assistantMemoryHint();
  auto asking = showSheetPrompt(this, {.title = t.assistantMemoryTitle(), .initial = overrides_.value(note.id, note.text),
                                       .minLines = 3, .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("memory-field"),
                                       .validate = [refusal](const QString& s) { return checkNote(s, refusal); },
                                       .confirmLabel = t.commonSave()});
  const std::optional<QString> answer = co_await std::move(asking);
  if (!self || !answer || answer->isEmpty()) co_return;
  // Remembers whether there was an override at all, not just its text. If the list says "A", an
  // earlier edit made it "B" and saving "C" fails, "B" comes back; without the earlier edit the
  // entry is removed and "A" shows again.
  const std::optional<QString> before =
      overrides_.contains(note.id) ? std::optional(overrides_.value(note.id)) : std::nullopt;
  overrides_.insert(note.id, *answer);
  watch_->rebuildNow();
  try {
    auto saving = container_.read(assistantRepositoryProvider).updateMemory(note.id, *answer);
    co_await std::move(saving);
  } catch (...) {
    CrashReporting::report(QStringLiteral("memory edit"), std::current_exception());
    if (!self) co_return;
    if (before)
      overrides_.insert(note.id, *before);
    else
      overrides_.remove(note.id);
    watch_->rebuildNow();
    AppFeedback::error(this, t.assistantMemorySaveFailed());
  }
}

QCoro::Task<void> MemoryScreen::remove(MemoryNote note) {
  QPointer<MemoryScreen> self(this);
  const AppLocalizations& t = AppLocalizations::of(this);
  auto asking = showSheetConfirm(this, {.title = t.assistantMemoryDeleteConfirm(),
                                        .message = overrides_.value(note.id, note.text),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  // The await runs before self is read, so the test covers the time the sheet was open.
  if (!co_await std::move(asking) || !self) co_return;
  // Hides the card before the request goes out. After success the id stays in the set, so the note
  // stays hidden even while the provider's list still holds it; only a failure takes it out again.
  pending_.insert(note.id);
  watch_->rebuildNow();
  try {
    auto deleting = container_.read(assistantRepositoryProvider).deleteMemory(note.id);
    co_await std::move(deleting);
  } catch (...) {
    CrashReporting::report(QStringLiteral("memory delete"), std::current_exception());
    if (!self) co_return;
    pending_.remove(note.id);
    watch_->rebuildNow();
    AppFeedback::error(this, t.assistantMemorySaveFailed());
  }
}

}  // namespace app
