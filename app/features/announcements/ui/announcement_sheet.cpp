/*
 * Lets a manager compose an announcement in a full-height sheet, and works out which audience a
 * set of picked members stands for. The title and body fields are built once; everything that
 * depends on state sits in slots that render() empties and refills whenever the choice, an error,
 * the busy flag or the member list changes. A post runs from validation through the repository to
 * popSheet, whose value becomes the result of showAnnouncementSheet. The group matching behind
 * audienceOfChoice and choiceLabel is shared, so the label a manager reads and the audience that
 * is sent follow the same rule.
 */
#include "app/features/announcements/ui/announcement_sheet.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/domain/announcements/data/announcement_repository.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/orgs/org_members.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/pickers/glass_list_pickers.h"
#include "app/core/ui/pickers/team_shortcuts.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/util/failure_reason.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/watch_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// The groups a choice is compared with, in the order they are tried.
struct Group {
  // The same group in two enumerations: audience is what a post stores, members is what
  // expandAudience takes to list its people.
  AnnouncementAudience audience;
  TaskAudience members;
};
// The order settles ties. If every member is an admin, choosing them all matches both the first
// and the last entry, and the post goes to everyone.
constexpr Group kGroups[] = {{AnnouncementAudience::all, TaskAudience::all},
                             {AnnouncementAudience::managers, TaskAudience::managers},
                             {AnnouncementAudience::admins, TaskAudience::admins}};

// Compares as sets, so neither the order of the picks nor a repeated id matters. One person more
// or fewer than the group means no match, and the caller falls back to a custom audience.
std::optional<Group> groupOf(const QStringList& chosen, const std::vector<Profile>& members) {
  const QSet<QString> picked(chosen.begin(), chosen.end());
  for (const Group& g : kGroups) {
    const QStringList ids = expandAudience(g.members, members);
    // A group without members is skipped; otherwise an empty choice would equal it and be taken
    // for that group.
    if (!ids.isEmpty() && QSet<QString>(ids.begin(), ids.end()) == picked) return g;
  }
  return std::nullopt;
}

// A name that is missing or made of spaces gets the "unnamed" text, so the picker has no blank
// rows.
QString nameOf(const AppLocalizations& t, const Profile& p) {
  const QString name = p.fullName().value_or(QString()).trimmed();
  return name.isEmpty() ? t.taskUnnamed() : name;
}

// Gives an empty list while the members have no value. It reads without subscribing, which is why
// render() watches the same provider itself.
std::vector<Profile> membersNow(pobi::ProviderContainer& c) {
  const auto v = c.read(orgMembersProvider);
  std::vector<Profile> out;
  if (const QList<Profile>* list = v.valueOrNull()) out.assign(list->begin(), list->end());
  return out;
}

QWidget* box(int spacing) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(spacing);
  return w;
}

// takeAt hands over the layout item but not its widget, so both are disposed of here. The widget
// is hidden at once and deleted later, because the tap being handled may have come from inside it.
void clear(QWidget* slot) {
  while (QLayoutItem* item = slot->layout()->takeAt(0)) {
    if (QWidget* w = item->widget()) w->hide(), w->deleteLater();
    delete item;
  }
}

// The strip's faint red ground.
class ProblemsFace : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().dangerWell);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

// Holds the draft and its errors. Handlers change the fields and then call render(); the slots are
// not edited from anywhere else after construction.
class AnnouncementSheet : public QWidget {
 public:
  explicit AnnouncementSheet(pobi::ProviderContainer& providers) : providers_(providers) {
    setObjectName(QStringLiteral("announce-sheet"));
    const AppLocalizations& t = uiTexts(this);
    auto* column = box(12);
    bannerSlot_ = box(0);
    column->layout()->addWidget(bannerSlot_);
    column->layout()->addWidget(new GlassSectionLabel(t.taskSectionWhat()));
    // Kept outside the slots: rebuilding this field would lose the typed text and the cursor.
    title_ = new GlassPlainField({.hint = &AppLocalizations::announceTitleLabel,
                                  .fieldKey = QStringLiteral("announce-title"),
                                  .required = true,
                                  .onChanged = [this](const QString& s) {
                                    // Renders when the first non-blank text arrives after an
                                    // error, not at every keystroke. With both gaps open the
                                    // banner then drops from two problems to one.
                                    if (titleError_ && !s.trimmed().isEmpty()) {
                                      titleError_.reset();
                                      render();
                                    }
                                  },
                                  .errorKey = QStringLiteral("announce-title-error")});
    body_ = new GlassPlainField({.hint = &AppLocalizations::announceBodyLabel,
                                 .fieldKey = QStringLiteral("announce-body"),
                                 .lines = 3,
                                 .maxLines = 6,
                                 .keyboard = KeyboardKind::multiline});
    auto* what = box(10);
    what->layout()->addWidget(title_);
    what->layout()->addWidget(body_);
    column->layout()->addWidget(new GlassPanel(what, QMargins(10, 10, 10, 10)));
    column->layout()->addWidget(new GlassSectionLabel(t.announceSectionWho()));
    whoSlot_ = box(0);
    column->layout()->addWidget(new GlassPanel(whoSlot_, QMargins(4, 4, 4, 4)));
    footSlot_ = box(8);
    // The close button pops false, which the caller can tell from a dismissal that carries no
    // value.
    auto* header = new GlassSheetHeader({.title = t.notifAnnouncementPostedTitle(),
                                         .eyebrow = t.announcementsTitle(),
                                         .closeKey = QStringLiteral("announce-close"),
                                         .onClose = [this] { popSheet(this, QVariant(false)); }});
    auto* full = new GlassFullSheet({.header = header, .children = {column}, .foot = footSlot_,
                                     .listKey = QStringLiteral("announce-list")});
    // Kept so that showFirstGap() can scroll it.
    list_ = full->list();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(full);
    // Comes last, since render() writes into the title field and the three slots and these must
    // exist by then.
    watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
    watch_->rebuildNow();
  }

 private:
  void render() {
    const AppLocalizations& t = uiTexts(this);
    (void)watch_->watch(orgMembersProvider);
    // The watch above makes a change of members run render() again, so the audience label can turn
    // from a group's name to "selected people" while the sheet is open.
    const std::vector<Profile> members = membersNow(providers_);
    title_->setError(titleError_);

    clear(bannerSlot_);
    // 0, 1 or 2. A failed save is not counted, as it is shown above the post button instead.
    const int gaps = int(titleError_.has_value()) + int(audienceError_.has_value());
    if (gaps > 0) {
      auto* holder = box(0);
      // The gap below the strip belongs to this holder, so it disappears together with the strip.
      holder->layout()->setContentsMargins(0, 0, 0, 12);
      holder->layout()->addWidget(new FormProblemsBanner(t.formFixBeforePublishing(gaps), [this] { showFirstGap(); }));
      bannerSlot_->layout()->addWidget(holder);
    }

    clear(whoSlot_);
    // A new row on each render; whoRow_ must follow it, because showFirstGap() measures the row's
    // position.
    whoRow_ = new GlassDoorRow({.glyph = LumoGlyph::peopleGroup,
                                .title = t.announceAudienceLabel(),
                                .line = chosen_.isEmpty() ? t.announceAudienceHint() : choiceLabel(t, chosen_, members),
                                .error = audienceError_,
                                .errorKey = QStringLiteral("announce-audience-error"),
                                .trailing = GlassDoorTrailing::plus,
                                .onTap = [this] { (void)pickPeople(); },
                                .tapKey = QStringLiteral("announce-who")});
    whoSlot_->layout()->addWidget(whoRow_);

    clear(footSlot_);
    if (saveError_) {
      auto* error = new StyledText(*saveError_, [] { return AppType::style(500, 14, AppTheme::colors().danger); });
      error->setObjectName(QStringLiteral("announce-error"));
      footSlot_->layout()->addWidget(error);
    }
    footSlot_->layout()->addWidget(new GlassSheetButton(
        {.label = t.announcePost(),
         .onPressed = busy_ ? std::function<void()>() : [this] { (void)post(); },
         .primary = true,
         .busy = busy_ ? std::optional(BusyVerb::send) : std::nullopt,
         .key = QStringLiteral("announce-post")}));
  }

  void showFirstGap() {
    // The title lies above the audience row, so it goes first when both are missing.
    QWidget* target = titleError_ ? static_cast<QWidget*>(title_) : whoRow_;
    if (!target || !list_ || !list_->widget()) return;
    const int y = target->mapTo(list_->widget(), QPoint(0, 0)).y();
    // Leaves a fifth of the viewport above the target. With the target at 500 and a viewport of
    // 600 the list scrolls to 380; a target near the top gives 0 rather than a negative value.
    list_->verticalScrollBar()->setValue(std::max(0, y - int(list_->viewport()->height() * 0.2)));
  }

  QCoro::Task<void> pickPeople() {
    // The sheet can be destroyed while the picker is open, so members are touched after the await
    // only if this pointer still holds.
    QPointer<AnnouncementSheet> self(this);
    const AppLocalizations& t = uiTexts(this);
    const std::vector<Profile> people = membersNow(providers_);
    const QSet<QString> selected(chosen_.begin(), chosen_.end());
    auto picking = showGlassPeoplePicker(this, t.notifAnnouncementPostedTitle(),
                                         [&t](const Profile& p) { return nameOf(t, p); }, people, selected,
                                         t.announceAudienceLabel(), teamShortcuts(t, people));
    const std::optional<QStringList> picked = co_await std::move(picking);
    // A dismissed picker returns nothing and leaves the earlier choice as it was.
    if (!self || !picked) co_return;
    chosen_ = *picked;
    // Confirming an empty choice keeps the error, since the gap is still there.
    if (!chosen_.isEmpty()) audienceError_.reset();
    render();
  }

  // Validates, sends, then either closes the sheet or shows the reason for the failure and keeps
  // the draft for another try.
  QCoro::Task<void> post() {
    QPointer<AnnouncementSheet> self(this);
    // Shared ownership keeps the texts alive across the await, even if the sheet goes away.
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::current();
    const AppLocalizations& t = *texts;
    const QString title = title_->text().trimmed();
    if (title.isEmpty() || chosen_.isEmpty()) {
      saveError_.reset();
      // Both errors are set afresh on each try, so one that has been dealt with disappears while
      // the other stays.
      titleError_ = title.isEmpty() ? std::optional(t.announceTitleRequired()) : std::nullopt;
      audienceError_ = chosen_.isEmpty() ? std::optional(t.announceAudienceRequired()) : std::nullopt;
      AppHaptics::failure();
      render();
      co_return;
    }
    const auto me = providers_.read(profileProvider);
    // Null while the profile has no value or holds none. The pointer leads into me, which lives as
    // long as this coroutine.
    const Profile* profile = me.valueOrNull() && *me.valueOrNull() ? &**me.valueOrNull() : nullptr;
    if (!profile) co_return;
    // Matched against the members at the time of posting, not those at the time of picking.
    const AnnouncementAudience audience = audienceOfChoice(chosen_, membersNow(providers_));
    busy_ = true;
    saveError_.reset();
    render();
    const AnnouncementRepository repo = providers_.read(announcementRepositoryProvider);
    std::exception_ptr failure;
    try {
      // The title goes out trimmed and the body as typed; an empty body is allowed. Recipients are
      // listed for a custom audience, while a named group sends an empty list.
      auto posting = repo.post(audience, title, body_->text(), profile->id(), profile->orgId(),
                               audience == AnnouncementAudience::custom ? chosen_ : QStringList());
      co_await std::move(posting);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) {
      AppHaptics::commit();
      // busy_ stays set on success, so the button remains inert while the sheet closes.
      if (self) popSheet(self, QVariant(true));
      co_return;
    }
    if (!self) co_return;
    busy_ = false;
    saveError_ = t.commonCouldNotSave(failureReason(t, failure));
    render();
  }

  pobi::ProviderContainer& providers_;
  pobi::WatchScope* watch_ = nullptr;
  GlassPlainField* title_;
  GlassPlainField* body_;
  QWidget* bannerSlot_;
  QWidget* whoSlot_;
  QWidget* footSlot_;
  QWidget* whoRow_ = nullptr;
  QScrollArea* list_ = nullptr;
  QStringList chosen_;
  bool busy_ = false;
  // saveError_ comes from a failed post, the other two from validation. An empty optional means
  // nothing to show.
  std::optional<QString> saveError_, titleError_, audienceError_;
};

}  // namespace

AnnouncementAudience audienceOfChoice(const QStringList& chosen, const std::vector<Profile>& members) {
  const std::optional<Group> g = groupOf(chosen, members);
  return g ? g->audience : AnnouncementAudience::custom;
}

// The count is the size of the choice. Picking all of three members gives the "all" name with 3;
// two who form no group give the custom name with 2.
QString choiceLabel(const AppLocalizations& t, const QStringList& chosen, const std::vector<Profile>& members) {
  const std::optional<Group> g = groupOf(chosen, members);
  const QString name = !g                                              ? t.announceAudienceCustom()
                       : g->audience == AnnouncementAudience::all      ? t.taskAudienceAll()
                       : g->audience == AnnouncementAudience::managers ? t.taskAudienceManagers()
                                                                       : t.taskAudienceAdmins();
  return t.taskAudienceExpansion(name, chosen.size());
}

// The message serves as both the visible text and the accessible name. The strip is a button to
// assistive technology and also a live region, so its appearance can be announced.
FormProblemsBanner::FormProblemsBanner(const QString& message, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
  auto* face = new ProblemsFace;
  auto* row = new QHBoxLayout(face);
  row->setContentsMargins(14, 11, 14, 11);
  row->setSpacing(10);
  auto* icon = new LumoIcon(LumoGlyph::alertCircle, 18, AppTheme::colors().danger);
  icon->setFixedSize(18, 18);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(new StyledText(message, [] { return AppType::style(700, 14, AppTheme::colors().danger); }), 1);
  auto* press = new PressFeedback(face, PressKind::card);
  press->setObjectName(QStringLiteral("form-problems"));
  // Matches the radius of the painted ground, so the press effect keeps to the same corners.
  press->setBorderRadius(12);
  press->setAccessibleName(message);
  setAccessibleRole(press, QAccessible::Button);
  setLiveRegion(press);
  press->setOnTap(std::move(onTap));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(press);
}

QCoro::Task<std::optional<bool>> showAnnouncementSheet(QWidget* context) {
  pobi::ProviderContainer& providers = ProvidersOf::providers(context);
  // The bool is the value the sheet passes to popSheet.
  auto showing = showLiquidGlassSheet<bool>(context, new AnnouncementSheet(providers));
  co_return co_await std::move(showing);
}

}  // namespace app
