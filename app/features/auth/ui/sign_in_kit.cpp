/*
 * Builds the widgets the sign-in pages are put together from: small layout helpers, the password
 * box and three cards. In the password box, text flows both ways between the line edit and the
 * caller's controller, and a change of visibility goes through setShown(), which keeps field and
 * eye in step and tells listeners. The cards take their words once, when made, so a language
 * change calls for new ones.
 */
#include "app/features/auth/ui/sign_in_kit.h"

#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/fields/text_controller.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/layout_alignment.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/auth/ui/auth_doors.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

QWidget* gap(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  return w;
}

std::optional<QString> wordsIn(const ShownWords& words, const QWidget* place) {
  // A page with no message holds an empty function, and calling an empty std::function throws
  // std::bad_function_call.
  if (!words) return std::nullopt;
  return words(AppLocalizations::of(place));
}

QWidget* stacked(const QList<QWidget*>& parts, int between) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(between);
  // Adding a widget to the layout makes box its parent, so the caller is left with one widget to
  // own in place of the list.
  for (QWidget* w : parts) col->addWidget(w);
  return box;
}

QWidget* centred(QWidget* w) {
  auto* row = new QWidget;
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addStretch();
  lay->addWidget(w);
  lay->addStretch();
  return row;
}

// --- PasswordBox ------------------------------------------------------------------------------------

PasswordBox::PasswordBox(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 4, 0);
  row->setSpacing(10);
  row->addWidget(new LumoIcon(LumoGlyph::lockClosed, 20, AppTheme::colors().muted));
  // A plain line edit kept in step with the controller through deep copies: a hidden field wipes
  // its text in place when it goes, and a copy sharing that text elsewhere ends up pointing at freed
  // memory.
  auto deep = [](const QString& text) { return QString(text.constData(), text.size()); };
  edit_ = new QLineEdit;
  if (TextController* c = o_.controller) {
    edit_->setText(deep(c->text()));
    // textEdited fires for the member's own edits and not for setText(), so text written from the
    // controller is not sent back to it.
    connect(edit_, &QLineEdit::textEdited, c, [c, deep](const QString& text) { c->setText(deep(text)); });
    connect(c, &TextController::changed, edit_, [this, c, deep] {
      // setText() moves the cursor to the end, so only a real difference is written. Without the
      // check, each character typed in the middle of the password would throw the cursor to the
      // end.
      if (edit_->text() != c->text()) edit_->setText(deep(c->text()));
    });
  }
  edit_->setObjectName(o_.fieldKey);
  edit_->setFrame(false);
  edit_->setEchoMode(QLineEdit::Password);
  usePasswordDots(edit_);
  edit_->setPlaceholderText(o_.hint);
  edit_->setAccessibleName(o_.label);
  edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                             Qt::ImhSensitiveData);
  {
    const TextStyle s = AppType::style(500, 17, {}, {}, 0);
    edit_->setFont(fieldFont(s));
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::PlaceholderText, AppTheme::colors().faint);
    pal.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(pal);
  }
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (o_.onSubmit) o_.onSubmit();
  });
  alignByLayout(edit_);
  row->addWidget(edit_, 1);
  // The eye asks for the change and setShown() carries it out, so a page that calls setShown()
  // itself leaves field and eye in the same state.
  eye_ = new PasswordEye(false, [this] { setShown(!shown_); });
  row->addWidget(eye_);
  field_ = new AuthField({.label = o_.label, .input = content, .errorKey = o_.errorKey, .sidePadding = 16});
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(field_);
}

// A call with the state already held ends here without a signal, which lets two boxes be wired to
// each other's shownChanged without looping.
void PasswordBox::setShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  edit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  eye_->setShown(shown);
  emit shownChanged(shown);
}

void PasswordBox::setError(const std::optional<QString>& error) {
  // Pages set the error on every refresh, so a repeated message stops here and does not reach the
  // field.
  if (field_->error() != error) field_->setError(error);
}

void PasswordBox::setFieldEnabled(bool enabled) {
  // The eye goes on and off with the field, so the text is neither revealed nor hidden while a
  // page is busy.
  KeyboardDismiss::setEnabledHoldingFocus(this, {edit_, eye_}, enabled);
}

// --- cards ------------------------------------------------------------------------------------------

namespace {

// A glyph beside a heading over a muted text, on a card.
QWidget* glyphColumn(QWidget* owner, LumoGlyph glyph, QColor glyphColor, const QString& title, const QString& body) {
  // The layout is installed on owner itself, so owner must not have one yet.
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  row->addWidget(new LumoIcon(glyph, 22, glyphColor), 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  // The text styles are functions that read AppTheme when called, while the glyph's colour is a
  // value fixed when the card is made.
  auto* head = new StyledText(title, [] { return AppType::style(700, 15.5, AppTheme::colors().inkText, 1.3); });
  head->setObjectName(QStringLiteral("card-title"));
  auto* text = new StyledText(body, [] { return AppType::style(400, 14, AppTheme::colors().muted, 1.4); });
  col->addWidget(head);
  col->addWidget(text);
  row->addLayout(col, 1);
  return owner;
}

}  // namespace

OfflineCard::OfflineCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("login-offline"));
  const AppLocalizations& t = AppLocalizations::of(this);
  glyphColumn(this, LumoGlyph::wifiOff, AppTheme::colors().gold, t.commonOffline(), t.errorOfflineCheck());
  setAccessibleName(t.commonOffline());
  setAccessibleDescription(t.errorOfflineCheck());
}

void OfflineCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of half a pixel keeps the outline inside the widget: a 1-pixel line centred on 0.5
  // covers 0 to 1, where one centred on 0 would lose its outer half.
  fillRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, AppTheme::colors().surface);
  strokeRounded(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, AppTheme::colors().hairline, 1);
}

FrontDoorNotice::FrontDoorNotice(const QString& reason, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("front-door-notice"));
  const AppLocalizations& t = AppLocalizations::of(this);
  // The match is exact: "Removed" with a capital, or an empty reason, takes the words for a
  // switched-off account.
  const bool removed = reason == QLatin1String("removed");
  const QString title = removed ? t.signedOutRemovedTitle() : t.signedOutInactiveTitle();
  const QString body = removed ? t.signedOutRemovedBody() : t.signedOutInactiveBody();
  glyphColumn(this, LumoGlyph::lockClosed, AppTheme::colors().deepBrass, title, body);
  setAccessibleName(title);
  setAccessibleDescription(body);
}

void FrontDoorNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, QRectF(rect()), 18, AppTheme::colors().sand);
}

QString WelcomeBackCard::identityLine(const LastSignIn& sign) {
  const AppLocalizations& t = AppLocalizations::of();
  // Google and Apple sign-ins name the provider; a password sign-in leaves the switch and shows
  // the identifier itself, masked if it is a phone number.
  switch (sign.way) {
    case SignInWay::google:
      return t.welcomeBackWith(t.authGoogle());
    case SignInWay::apple:
      return t.welcomeBackWith(t.authApple());
    case SignInWay::password:
      break;
  }
  // A number reads left to right, isolated from the Arabic around it.
  return sign.isPhone ? QStringLiteral("\u2066") + maskedPhone(sign.identifier) + QStringLiteral("\u2069")
                      : sign.identifier;
}

WelcomeBackCard::WelcomeBackCard(const LastSignIn& sign, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("welcome-back-card"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(14);
  // A name of blanks counts as none: the person disc then stands in for the initials, and the
  // identity line takes the heading style the name would have had.
  const QString name = sign.name.trimmed();
  if (!name.isEmpty()) {
    row->addWidget(new InitialsAvatar(name, 24));
  } else {
    auto* disc = new QWidget;
    disc->setFixedSize(48, 48);
    auto* discRow = new QHBoxLayout(disc);
    discRow->setContentsMargins(0, 0, 0, 0);
    discRow->addWidget(new LumoIcon(LumoGlyph::person, 22, AppTheme::colors().onInk), 0, Qt::AlignCenter);
    disc->setObjectName(QStringLiteral("welcome-back-disc"));
    // A radius of 24 is half the 48-pixel side, which turns the square into a circle. The selector
    // names this one widget, so the rule does not reach the glyph inside it.
    disc->setStyleSheet(QStringLiteral("#welcome-back-disc { background: %1; border-radius: 24px; }")
                            .arg(AppTheme::colors().ink.name()));
    row->addWidget(disc);
  }
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  if (!name.isEmpty()) {
    auto* who = new StyledText(name, [] { return AppType::style(700, 16.5, AppTheme::colors().inkText, 1.25); });
    who->setMaxLines(1);
    col->addWidget(who);
  }
  // Captured by value below, since the label keeps its style function after this constructor has
  // returned.
  const bool quiet = !name.isEmpty();
  auto* line = new StyledText(identityLine(sign), [quiet] {
    return quiet ? AppType::style(500, 14, AppTheme::colors().muted, 1.3)
                 : AppType::style(700, 16.5, AppTheme::colors().inkText, 1.25);
  });
  line->setObjectName(QStringLiteral("welcome-back-who"));
  line->setMaxLines(1);
  col->addWidget(line);
  row->addLayout(col, 1);
  if (sign.way != SignInWay::password) {
    row->addSpacing(10);
    row->addWidget(new ProviderMark(sign.way == SignInWay::google, false));
  }
  // Read out as one phrase: a name "Mona" gives "Mona, " and then the identity line; without a
  // name the line stands alone.
  setAccessibleName(name.isEmpty() ? identityLine(sign) : name + QStringLiteral(", ") + identityLine(sign));
}

void WelcomeBackCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  fillRounded(p, box, 20, AppTheme::colors().surface);
  strokeRounded(p, box, 20, AppTheme::colors().hairline, 1);
}

}  // namespace app
