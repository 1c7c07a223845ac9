/*
 * Builds the poll form, keeps the typed answers and hands back a draft when the create button is
 * pressed. The option texts live in options_; the option rows are only a view of it and are thrown
 * away and rebuilt whenever an option is added or removed. Typing goes the other way: a field
 * writes its text into options_ and calls changed(), which works out anew whether the create
 * button can be pressed. The press pops the sheet with the draft, which showPollSheet passes to
 * its awaiting caller.
 */
#include "app/features/chat/ui/conversation/poll_sheet.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/sheets/pop_sheet.h"
#include "app/core/ui/text/styled_text.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

namespace poll_look {
const QColor kPollBrass(169, 120, 58);
}
using namespace poll_look;

// options_ starts as kPollMinOptions empty strings, so the first rebuild already has rows to draw.
PollSheet::PollSheet(QWidget* parent) : QWidget(parent), options_(kPollMinOptions) {
  setObjectName(QStringLiteral("chat-poll-sheet"));
  const AppLocalizations& t = uiTexts(this);
  // The callbacks hold a QPointer and test it, since a tap, an edit or an answered prompt can come
  // after the sheet is gone.
  QPointer<PollSheet> self(this);
  question_ = new GlassPlainField({.hint = &AppLocalizations::chatPollQuestion,
                                   .fieldKey = QStringLiteral("poll-question"), .required = true,
                                   .autofocus = true, .lines = 1, .maxLines = 2,
                                   .onChanged = [self](const QString&) { if (self) self->changed(); }});
  optionsBox_ = new QWidget;
  optionsLayout_ = new QVBoxLayout(optionsBox_);
  optionsLayout_->setContentsMargins(0, 0, 0, 0);
  optionsLayout_->setSpacing(12);

  // The brass "Add option" pill at the start edge.
  auto* addBody = new QWidget;
  auto* ab = new QHBoxLayout(addBody);
  ab->setContentsMargins(12, 8, 14, 8);
  ab->setSpacing(6);
  ab->addWidget(new LumoIcon(LumoGlyph::plus, 18, kPollBrass));
  ab->addWidget(new StyledText(t.chatPollAddOption(), [] { return AppType::style(600, 14.5, kPollBrass, 1.2); }));
  auto* addButton = new PressFeedback(addBody, PressKind::pill);
  addButton->setObjectName(QStringLiteral("poll-add-option"));
  addButton->setOnTap([self] { if (self) self->addOption(); });
  add_ = new QWidget;
  auto* al = new QHBoxLayout(add_);
  al->setContentsMargins(0, 0, 0, 0);
  al->addWidget(addButton);
  al->addStretch(1);

  create_ = new GlassSheetButton({.label = t.chatPollCreate(), .primary = true, .key = QStringLiteral("poll-create")});
  auto* sheet = new GlassFullSheet({.header = new GlassSheetHeader({.title = t.chatPollTitle(), .eyebrow = t.chatAttachPoll(),
                                                                    .closeKey = QStringLiteral("poll-close")}),
                                    .children = {question_, optionsBox_, add_},
                                    .foot = create_});
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(sheet);
  // Has to come last: the rebuild fills optionsLayout_, shows or hides add_, and through changed()
  // reads question_ and sets create_, so all of them must exist by now.
  rebuildOptions();
}

PollDraft PollSheet::draft() const { return {.question = question_->text(), .options = options_}; }

void PollSheet::addOption() {
  // Checked here too, though the button is hidden at the limit, because addOption() is public.
  if (options_.size() >= kPollMaxOptions) return;
  options_.append(QString());
  focusOption_ = int(options_.size()) - 1;
  rebuildOptions();
}

// The index is the one the row had when its button was tapped. It is tested again after the
// prompt, since the sheet may have closed or the list may have shrunk while the question was open.
QCoro::Task<void> PollSheet::removeOption(int index) {
  QPointer<PollSheet> self(this);
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.chatPollRemoveOptionTitle(), .message = t.chatPollRemoveOptionBody(),
                                        .confirmLabel = t.commonRemove(), .danger = true});
  const bool sure = co_await std::move(asking);
  if (!sure || !self || index < 0 || index >= self->options_.size()) co_return;
  // From the co_await on, members are reached through self, which has just been tested.
  self->options_.removeAt(index);
  self->rebuildOptions();
}

void PollSheet::rebuildOptions() {
  const AppLocalizations& t = uiTexts(this);
  // takeAt() gives up the layout item but not its widget, so both are disposed of here: the item
  // at once, the widget by way of the event loop.
  while (QLayoutItem* item = optionsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the sheet at once, so its keys are gone before it is deleted.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  QPointer<PollSheet> self(this);
  // Each row's callbacks capture i by value. That holds only because a change in the number of
  // options rebuilds all the rows: with A, B, C and B removed, C's new row is built with i = 1.
  for (int i = 0; i < options_.size(); ++i) {
    auto* row = new QWidget;
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(4);
    // Shown numbers and keys count from 1 while options_ counts from 0, so options_[0] is
    // "poll-option-1".
    auto* field = new GlassPlainField({.hint = [i](const AppLocalizations& t) { return t.chatPollOption(i + 1); },
                                       .fieldKey = QStringLiteral("poll-option-%1").arg(i + 1),
                                       .autofocus = focusOption_ == i, .lines = 1, .maxLines = 2, .initial = options_[i]});
    connect(field, &GlassEntry::edited, this, [self, field, i] {
      // A field from a replaced row may still be waiting for deletion, hence the range test; an
      // edit that leaves the text as it was does no work.
      if (!self || i >= self->options_.size() || self->options_[i] == field->text()) return;
      self->options_[i] = field->text();
      self->changed();
    });
    rl->addWidget(field, 1);
    // At the minimum no row offers removal, so the list can't fall below it from here. One option
    // more and every row gets the button.
    if (options_.size() > kPollMinOptions) {
      auto* remove = new PressFeedback(new LumoIcon(LumoGlyph::close, 18, AppTheme::colors().muted), PressKind::pill);
      remove->setObjectName(QStringLiteral("poll-remove-%1").arg(i + 1));
      remove->setToolTip(t.commonRemove());
      remove->setAccessibleName(t.commonRemove());
      remove->setFixedSize(40, 40);
      // The task is dropped on purpose: a QCoro task starts at once and runs on without its
      // handle.
      remove->setOnTap([self, i] { if (self) [[maybe_unused]] auto asking = self->removeOption(i); });
      rl->addWidget(remove, 0, Qt::AlignVCenter);
    }
    optionsLayout_->addWidget(row);
  }
  // Used up by this rebuild; if it stayed, a later removal would pull the focus to that row again.
  focusOption_.reset();
  add_->setVisible(options_.size() < kPollMaxOptions);
  changed();
}

// Must run after any change to the question or the options, as the create button is not updated
// anywhere else.
void PollSheet::changed() {
  const AppLocalizations& t = uiTexts(this);
  const PollDraft d = draft();
  GlassSheetButton::Options o = create_->options();
  const bool begun = !d.question.trimmed().isEmpty() || !d.cleanOptions().isEmpty();
  QPointer<PollSheet> self(this);
  // The draft is read again at the press instead of capturing d. An empty function leaves the
  // button with nothing to run.
  o.onPressed = d.isValid() ? std::function<void()>([self] { if (self) popSheet(self, QVariant::fromValue(self->draft())); })
                            : std::function<void()>();
  // The reason for the missing action is held back until something has been entered, so a fresh
  // form does not open with a complaint.
  o.reason = !d.isValid() && begun ? std::optional<QString>(t.pollNeedsMore()) : std::nullopt;
  create_->setOptions(o);
}

QCoro::Task<std::optional<PollDraft>> showPollSheet(QWidget* context) {
  auto opening = showLiquidGlassSheet<PollDraft>(context, new PollSheet);
  co_return co_await std::move(opening);
}

}  // namespace app
