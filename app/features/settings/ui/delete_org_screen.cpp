/*
 * Lays out a page that lists what a deletion takes away and lets the button act only while the
 * typed name matches. Edits and state changes go through refresh(), which carries busy_, error_
 * and the name check over to the field and the button. A press starts remove(), which asks a last
 * question, runs the action read from the providers and, on failure, shows a message through
 * refresh(). The screen can be destroyed during either wait in remove(), so the coroutine checks
 * that it still exists before touching a member again.
 */
#include "app/features/settings/ui/delete_org_screen.h"

#include "app/core/data/providers_of.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/sheets/sheet_look.h"
#include "app/core/ui/shell/page_width.h"
#include "app/features/settings/data/delete_org.h"
#include "app/l10n/app_localizations.h"
#include "platform/ui/desktop.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// Caps the content column only; the page around it still fills the scroll area.
constexpr int kDeletePageWidth = 560;

// The tinted box of what goes.
class LossBox : public QWidget {
 public:
  explicit LossBox(const QStringList& losses, QWidget* parent = nullptr) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    for (const QString& loss : losses) {
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      row->addWidget(new LumoIcon(LumoGlyph::close, 14, AppTheme::colors().danger), 0, Qt::AlignTop);
      // The text takes the spare width, while the glyph is aligned to the top so it stays beside
      // the first line when a loss wraps.
      row->addWidget(SheetLook::keyedText(loss, [] { return AppType::style(500, 14, AppTheme::colors().inkText, 1.35); }), 1);
      col->addLayout(row);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read at paint time, so a repaint after a theme change picks up the new colour; fill and edge
    // are the same colour at 6% and 30% opacity.
    const QColor danger = AppTheme::colors().danger;
    QColor fill = danger;
    fill.setAlphaF(0.06);
    QColor edge = danger;
    edge.setAlphaF(0.3);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the edge inside the widget:
    // at a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }
};

QString failureText(DeleteOrgFailure kind, const AppLocalizations& t) {
  switch (kind) {
    case DeleteOrgFailure::notCreator: return t.orgDeleteNotCreator();
    case DeleteOrgFailure::nameMismatch: return t.orgDeleteNameMismatch();
    case DeleteOrgFailure::tooLarge: return t.orgDeleteTooLarge();
    // Shares the general text after the switch, which also catches a value outside the listed
    // kinds.
    case DeleteOrgFailure::other: break;
  }
  return t.orgDeleteFailed();
}

}  // namespace

bool DeleteOrgScreen::nameMatches(const QString& typed, const QString& orgName) {
  // The emptiness test matters when the organisation's own name is blank: both sides would trim to
  // nothing and an untouched field would count as a match.
  return !typed.trimmed().isEmpty() && typed.trimmed() == orgName.trimmed();
}

DeleteOrgScreen::DeleteOrgScreen(QString orgName, int memberCount, QWidget* parent)
    : QWidget(parent), orgName_(std::move(orgName)) {
  setObjectName(QStringLiteral("delete-org-screen"));
  const AppLocalizations& t = AppLocalizations::of(this);
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(withFoot(this, QMargins(16, 20, 16, 24)));
  col->setSpacing(14);
  col->addWidget(new LumoIcon(LumoGlyph::warnTriangle, 40, AppTheme::colors().danger), 0, Qt::AlignHCenter);
  auto* title = SheetLook::keyedText(t.orgDeleteTitle(orgName_),
                                     [] { return AppType::style(700, 22, AppTheme::colors().inkText, 1.2); });
  title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  col->addWidget(title);
  auto* lead = SheetLook::keyedText(t.orgDeleteLead(), [] { return AppType::style(600, 15, AppTheme::colors().danger, 1.35); });
  lead->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  col->addWidget(lead);
  col->addWidget(new LossBox({t.orgDeleteLosesData(), t.orgDeleteLosesWork(), t.orgDeleteLosesFiles(),
                              t.orgDeleteLosesPeople(memberCount)}));
  col->addWidget(SheetLook::keyedText(t.orgDeleteExportFirst(),
                                      [] { return AppType::style(500, 14, AppTheme::colors().muted, 1.35); }));
  col->addWidget(SheetLook::keyedText(t.orgDeleteTypeName(orgName_),
                                      [] { return AppType::style(600, 14, AppTheme::colors().inkText); }));
  field_ = new GlassPlainField({.hint = storedWords(orgName_),
                                .fieldKey = QStringLiteral("org-delete-name"),
                                .onChanged =
                                    [this](const QString&) {
                                      // An edit drops the message of the last failure and has the
                                      // button's action decided again for the new text.
                                      error_.reset();
                                      refresh();
                                    },
                                .capitalization = Capitalization::none,
                                .errorKey = QStringLiteral("org-delete-error")});
  field_->setObjectName(QStringLiteral("org-delete-name"));
  col->addWidget(field_);
  // Created with empty options; label, glyph and action come from refresh().
  button_ = new GlassSheetButton({});
  button_->setObjectName(QStringLiteral("org-delete-confirm"));
  col->addWidget(button_);
  col->addStretch(1);

  auto* page = new QWidget;
  auto* pageRow = new QHBoxLayout(page);
  pageRow->setContentsMargins(0, 0, 0, 0);
  list->setMaximumWidth(kDeletePageWidth);
  // Top start on a desktop-size window, top centre on a phone-size one.
  if (pobi::Desktop::of(this)) {
    pageRow->addWidget(list, 1, Qt::AlignTop);
    pageRow->addStretch(0);
  } else {
    pageRow->addWidget(list, 1, Qt::AlignTop | Qt::AlignHCenter);
  }
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(page);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // Comes last because refresh() dereferences both field_ and button_.
  refresh();
}

// The flag turns false before the members go. remove() keeps only a weak pointer to it, which
// expires once alive_ is released.
DeleteOrgScreen::~DeleteOrgScreen() { *alive_ = false; }

void DeleteOrgScreen::refresh() {
  const AppLocalizations& t = AppLocalizations::of(this);
  field_->setError(error_);
  field_->setEnabled(!busy_);
  GlassSheetButton::Options b{.label = t.orgDeleteButton(), .primary = true, .danger = true,
                              .glyph = LumoGlyph::trash, .key = QStringLiteral("org-delete-confirm")};
  // With neither branch taken, onPressed stays unset and a press has nothing to run. Busy is
  // tested first, so a matching name gives no action while a deletion runs.
  if (busy_) b.busy = BusyVerb::remove;
  else if (nameMatches(field_->text(), orgName_)) b.onPressed = [this] { (void)remove(); };
  button_->setOptions(b);
}

QCoro::Task<void> DeleteOrgScreen::remove() {
  // Checked again here because the button's action reflects the field as it was at the last
  // refresh().
  if (busy_ || !nameMatches(field_->text(), orgName_)) co_return;
  // Both guards are taken before the first wait, while the screen certainly exists.
  std::weak_ptr<bool> alive = alive_;
  QPointer<DeleteOrgScreen> self(this);
  if (QWidget* focused = field_->entry()) focused->clearFocus();
  const AppLocalizations& t = AppLocalizations::of(this);
  const SheetConfirmAsk ask{.title = t.orgDeleteFinalTitle(),
                            .message = t.orgDeleteFinalBody(orgName_),
                            .confirmLabel = t.orgDeleteFinalConfirm(),
                            .cancelLabel = t.orgDeleteFinalCancel(),
                            .danger = true};
  const bool yes = co_await showSheetConfirm(this, ask);
  // The screen may have gone while the question was open; self is tested before anything is
  // reached through this.
  if (!yes || !self) co_return;
  // Declared outside the try block so it can be used after it. If the lookup throws, the coroutine
  // ends with busy_ still false and nothing deleted.
  pobi::ProviderContainer* container = nullptr;
  try {
    container = &ProvidersOf::providers(this);
  } catch (...) {
    co_return;
  }
  DeleteOrgAction run = container->read(deleteOrgProvider);
  // Trimmed the same way as nameMatches() compares it, so spaces around the typed name are not
  // passed to the action.
  const QString name = field_->text().trimmed();
  // Set before the action starts, so the refresh below locks the field and takes the action off
  // the button.
  busy_ = true;
  error_.reset();
  refresh();
  try {
    co_await run(name);
    // Success leaves busy_ set, so the page does not offer the deletion a second time. No member
    // is touched here, which keeps this path valid if the screen has gone.
    AppHaptics::commit();
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    AppHaptics::failure();
    const DeleteOrgFailure kind = deleteOrgFailureOf(error);
    // Runs before the check for a living screen, so an unexpected failure is reported even when
    // the page has been closed. The three named kinds have their own texts and are not reported.
    if (kind == DeleteOrgFailure::other) CrashReporting::report(QStringLiteral("delete org"), error);
    if (!self || alive.expired()) co_return;
    // Unlocks the page for another try. The typed name is still in the field, so refresh() gives
    // the button its action back if it matches.
    self->busy_ = false;
    self->error_ = failureText(kind, AppLocalizations::of(self));
    self->refresh();
  }
}

}  // namespace app
