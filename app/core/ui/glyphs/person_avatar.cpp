/*
 * Works out a person's initials, paints them on a disc and lays the stored photo over them once it
 * has loaded. InitialsAvatar::paintDisc is the base layer both avatar classes draw. In
 * PersonAvatar the path runs from attach(), called at construction when a container is given and
 * otherwise when shown, through the link subscription to load(), which sets photo_ and repaints.
 * Opening a profile goes through one of two process-wide opener slots, which do nothing until
 * their setters have filled them. PersonHeader puts one press area around an avatar and its name.
 */
#include "app/core/ui/glyphs/person_avatar.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/auth/avatar.h"
#include "app/core/data/providers_of.h"
#include "app/core/media/media_cache.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/behaviour/side_pads.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/accessibility.h"
#include "app/core/ui/text/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>

namespace app {

namespace {

// Cuts at a grapheme boundary, not at a QChar, so a letter with a combining accent or an emoji
// made of surrogates stays whole. When the finder reports no boundary, one QChar is taken, and an
// empty piece gives an empty string.
QString firstGrapheme(const QString& piece) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
  const qsizetype end = finder.toNextBoundary();
  return piece.left(end > 0 ? end : 1);
}

// A function-local static, built on first use, so a setter may run during start-up in any order.
// It holds an empty function until setPersonProfileOpener fills it, and callers test for that.
PersonProfileOpener& openerSlot() {
  static PersonProfileOpener opener;
  return opener;
}

PersonProfileOpener& anyoneOpenerSlot() {
  static PersonProfileOpener opener;
  return opener;
}

// Turns the lookup's exception into null, so an avatar placed where no container is above it keeps
// its initials instead of throwing out of showEvent.
pobi::ProviderContainer* containerAbove(const QWidget* w) {
  try {
    return &ProvidersOf::providers(w);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// Only the first and last words count: " Anna Maria Berg " gives "AB", "Anna" gives "A", and a
// missing or blank name gives "?".
QString InitialsAvatar::initialsOf(const std::optional<QString>& name) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList pieces = name.value_or(QString()).trimmed().split(blanks, Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return QStringLiteral("?");
  if (pieces.size() == 1) return firstGrapheme(pieces.first()).toUpper();
  return (firstGrapheme(pieces.first()) + firstGrapheme(pieces.last())).toUpper();
}

QColor InitialsAvatar::inkFor(std::optional<QColor> ink, std::optional<QColor> fill) {
  if (ink) return *ink;
  if (!fill) return QColor(228, 193, 133);
  return AppTheme::colors().deepBrass;
}

// The label grows with the radius: an avatar of radius 20 gets 14-point-size text from 0.7 * 20.
TextStyle InitialsAvatar::labelStyle(double size, std::optional<QColor> ink, std::optional<QColor> fill) {
  return AppType::style(600, 0.7 * size, inkFor(ink, fill), 1.0, 0);
}

void InitialsAvatar::paintDisc(QPainter& p, const QRectF& box, const std::optional<QString>& name,
                               std::optional<QColor> fill, std::optional<QColor> ink) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill.value_or(QColor(15, 14, 12)));
  p.drawEllipse(box);
  // The box's width is the diameter, so half of it is the radius labelStyle expects. The direction
  // is fixed so that the two initials keep first-then-last order in a right-to-left interface.
  drawText(p, box, labelStyle(box.width() / 2, ink, fill), initialsOf(name),
           {.align = Qt::AlignCenter, .wrap = false, .direction = Qt::LeftToRight});
}

InitialsAvatar::InitialsAvatar(std::optional<QString> name, double radius, std::optional<QColor> fill,
                               std::optional<QColor> ink, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), radius_(radius), fill_(fill), ink_(ink) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void InitialsAvatar::setName(std::optional<QString> name) {
  name_ = std::move(name);
  update();
}

// Rounded up so that a fractional radius is not cut off: radius 20.25 needs 40.5 and gets 41.
QSize InitialsAvatar::sizeHint() const { return {int(std::ceil(2 * radius_)), int(std::ceil(2 * radius_))}; }

void InitialsAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintDisc(p, QRectF(0, 0, 2 * radius_, 2 * radius_), name_, fill_, ink_);
}

void setPersonProfileOpener(PersonProfileOpener opener) { openerSlot() = std::move(opener); }

// Reads the signed-in profile as it is now, without listening to it. While the profile is loading
// or absent the answer is false, and a caller that stored that answer is not told when it changes.
bool canOpenPersonProfile(pobi::ProviderContainer& container) {
  if (!openerSlot()) return false;
  const auto profile = container.read(profileProvider);
  const ProfileValue* value = profile.valueOrNull();
  return value && value->has_value() && (*value)->hasAdminAccess();
}

// Checks access again at the moment of the tap, because widgets decide whether they are tappable
// once, in their constructors.
QCoro::Task<void> openPersonProfile(QWidget* context, pobi::ProviderContainer& container, QString memberId) {
  if (!canOpenPersonProfile(container)) co_return;
  co_await openerSlot()(context, container, memberId);
}

void setPersonOpener(PersonProfileOpener opener) { anyoneOpenerSlot() = std::move(opener); }

// Unlike openPersonProfile, makes no access check here: the registered opener decides what the
// viewer gets to see. An empty id or an unset opener ends it quietly.
QCoro::Task<void> openPersonTapped(QWidget* context, pobi::ProviderContainer& container, QString memberId) {
  if (!anyoneOpenerSlot() || memberId.isEmpty()) co_return;
  co_await anyoneOpenerSlot()(context, container, memberId);
}

// The picture: the initials, with the photo over them once it is there. A tappable avatar has it as a
// view of its own under the press feedback; any other paints it itself (a board shows hundreds).
class PersonAvatar::Disc : public QWidget {
 public:
  explicit Disc(PersonAvatar* owner) : QWidget(owner), owner_(owner) {
    // Lets presses through to the PressFeedback around it, which handles the tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = int(std::ceil(2 * owner->o_.radius));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    owner_->paintFace(p);
  }

 private:
  PersonAvatar* owner_;
};

void PersonAvatar::paintFace(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, 2 * o_.radius, 2 * o_.radius);
  InitialsAvatar::paintDisc(p, box, o_.name ? o_.name : (o_.profile ? o_.profile->name() : std::nullopt), o_.fill,
                            o_.ink);
  if (photo_.isNull()) return;
  QPainterPath clip;
  clip.addEllipse(box);
  p.setClipPath(clip);
  const QSizeF src = photo_.deviceIndependentSize();
  // The larger ratio makes the photo cover the disc, with the excess clipped. A 200 x 100 photo in
  // a 40 x 40 box has ratios 0.2 and 0.4, so it is drawn 80 x 40 and loses 20 on the left and on
  // the right.
  const double scale = std::max(box.width() / src.width(), box.height() / src.height());
  const QSizeF drawn = src * scale;
  // The target is in logical units, but the source rectangle is in the pixmap's own pixels, hence
  // photo_.size() here and the device-independent size above.
  p.drawPixmap(QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                      drawn.height()),
               photo_, QRectF(QPointF(0, 0), photo_.size()));
}

void PersonAvatar::repaintFace() {
  if (disc_) disc_->update();
  else update();
}

PersonAvatar::PersonAvatar(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  if (o_.profile) setObjectName(QStringLiteral("person-avatar-") + o_.profile->id());
  setAccessibleName(o_.name.value_or(o_.profile ? personName(*o_.profile, QString()) : QString()));
  pobi::ProviderContainer* c = o_.container;
  // Decided once, and only from a container given in the options. One found later by showEvent
  // serves the photo but does not make the avatar tappable. An explicit onTap wins over opening
  // the profile.
  const bool canOpen = o_.openProfile && o_.profile && !o_.profile->id().isEmpty() && c && canOpenPersonProfile(*c);
  if (o_.onTap || canOpen) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    disc_ = new Disc(this);
    auto* press = new PressFeedback(disc_, PressKind::pill);
    press->setBorderRadius(o_.radius);
    if (o_.onTap) {
      press->setOnTap(o_.onTap);
    } else {
      const QString id = o_.profile->id();
      // The container is captured as a raw pointer, so it must live as long as the avatar can be
      // tapped. The id is copied.
      press->setOnTap([this, c, id] { openPersonProfile(this, *c, id); });
    }
    setAccessibleRole(press, QAccessible::Button);
    tappable_ = true;
    row->addWidget(press);
  } else {
    // At least the disc's size, as the layout around the disc's own view made it.
    const int side = int(std::ceil(2 * o_.radius));
    setMinimumSize(side, side);
  }
  if (o_.container) attach();
}

PersonAvatar::~PersonAvatar() { *alive_ = false; }

QString PersonAvatar::initials() const {
  return InitialsAvatar::initialsOf(o_.name ? o_.name : (o_.profile ? o_.profile->name() : std::nullopt));
}

// Without a disc view the size is invalid, which tells layouts there is no preference; the minimum
// size set in the constructor then applies.
QSize PersonAvatar::sizeHint() const { return disc_ ? disc_->sizeHint() : QSize(-1, -1); }

void PersonAvatar::paintEvent(QPaintEvent*) {
  if (disc_) return;
  QPainter p(this);
  paintFace(p);
}

void PersonAvatar::showEvent(QShowEvent*) {
  // The parent chain is complete by the time the widget shows, so this is where a missing
  // container can be looked up.
  if (!attached_) {
    if (!o_.container) o_.container = containerAbove(this);
    attach();
  }
}

void PersonAvatar::attach() {
  if (attached_ || !o_.profile || !o_.profile->avatarUrl()) return;
  attached_ = true;
  const QString path = *o_.profile->avatarUrl();
  // A photo already in the media cache needs no link, so no subscription is made and load() can
  // run straight away.
  if (MediaCache::has(path)) {
    load(std::nullopt);
    return;
  }
  if (!o_.container) return;
  linkSub_ = std::make_unique<pobi::Subscription>(o_.container->listen(
      avatarUrlForProvider(path),
      [this](const pobi::AsyncValue<std::optional<QString>>& v) {
        if (const auto* link = v.valueOrNull()) linkChanged(*link);
      },
      true));
}

// An empty or missing link is ignored, which leaves the initials, or a photo already shown, in
// place.
void PersonAvatar::linkChanged(const std::optional<QString>& link) {
  if (link && !link->isEmpty()) load(link);
}

QCoro::Task<void> PersonAvatar::load(std::optional<QString> link) {
  // Relies on attach() having checked that the profile and its avatarUrl exist. The requested size
  // is three times the diameter: radius 20 asks for 120.
  const auto source = storageImageFor(*o_.profile->avatarUrl(), link, int(std::lround(6 * o_.radius)));
  if (!source) co_return;
  // A decoded image in the cache is set before any suspension, so the very next paint already has
  // the photo.
  QPixmap cached = cachedStorageImage(*source);
  if (!cached.isNull()) {
    photo_ = cached;
    repaintFace();
    co_return;
  }
  // alive_ has no other owner, so this weak reference expires with the avatar. It is tested after
  // the wait, before a member is touched.
  std::weak_ptr<bool> alive = alive_;
  QPixmap loaded;
  try {
    loaded = co_await loadStorageImage(*source);
  } catch (...) {
    co_return;  // the initials stay
  }
  if (alive.expired()) co_return;
  photo_ = loaded;
  repaintFace();
}

PersonHeader::PersonHeader(Options options, QWidget* parent) : QWidget(parent) {
  auto* face = new QWidget;
  auto* row = new QHBoxLayout(face);
  setStartEndMargins(face, row, QMargins(0, 0, 8, 0));
  row->setSpacing(10);
  // Given neither onTap nor openProfile, so this avatar is not tappable itself and paints without
  // a disc view; the press area below covers both picture and name.
  row->addWidget(new PersonAvatar({.fill = options.fill,
                                   .ink = options.ink,
                                   .profile = options.profile,
                                   .name = options.name,
                                   .radius = options.avatarRadius,
                                   .container = options.container}));
  auto styleFn = options.style ? options.style : [] { return AppType::style(600, 16); };
  auto* name = new StyledText(options.name, styleFn);
  name->setNoWrap(true);
  row->addWidget(name);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pobi::ProviderContainer* c = options.container;
  // As in PersonAvatar, fixed at construction. When it is false the press area is still built, but
  // without a tap handler, and tappable() stays false.
  const bool canOpen = options.profile && !options.profile->id().isEmpty() && c && canOpenPersonProfile(*c);
  auto* press = new PressFeedback(face, PressKind::pill);
  press->setBorderRadius(options.avatarRadius);
  if (canOpen) {
    const QString id = options.profile->id();
    press->setOnTap([this, c, id] { openPersonProfile(this, *c, id); });
    tappable_ = true;
  }
  outer->addWidget(press, 0, Qt::AlignLeading);
  // The stretch takes the spare width, so the press area ends with the name and the rest of the
  // row does not react.
  outer->addStretch(1);
}

}  // namespace app
