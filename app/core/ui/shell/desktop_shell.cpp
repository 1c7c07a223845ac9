/*
 * Draws the desktop sidebar and swaps the destination shown beside it. A tap on a tile goes
 * through PobiSidebar to DesktopShell::select(), which only reports it through onSelect_; the page
 * changes when the owner calls setSelected(), which marks the tile and runs sync() to build, drop
 * and raise contents. The sidebar keeps its tiles by id in tiles_ and updates them in place for
 * counts and toggles, but rebuilds the whole list when its form changes or a selection opens a
 * closed group. Each tile holds its state in a Setup that its face reads afresh at every paint.
 */
#include "app/core/ui/shell/desktop_shell.h"

#include "app/core/theme/app_motion.h"
#include "app/core/theme/app_theme.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/motion/glass_scroll_fade.h"
#include "app/core/ui/motion/motion.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/soft_shadow.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/shown_tab.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/accessibility.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/desktop.h"
#include "platform/ui/navigator.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

// ---------------------------------------------------------------------------------------------------
// Tiles

class SidebarTileFace : public QWidget {
 public:
  explicit SidebarTileFace(SidebarTile* tile) : tile_(tile) {
    // The face only paints; presses pass through it to the PressFeedback around it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The selected tile's shadow lies outside it, under the tile.
    const Shadows lift{{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.102), {0, 4}, 14, 0}};
    // The selection is read when the shadow is painted, not when it is set up, so one underlay
    // serves both states and draws nothing for an unselected tile.
    shadow_ = ShadowUnderlay::cast(this, ShadowUnderlay::reachOf(lift), [this, lift](QPainter& p, const QRectF& box) {
      if (tile_->setup_.selected) paintShadows(p, QRectF(box.topLeft(), QSizeF(box.width(), 44)), 14, softShadow(this, lift), true);
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    const SidebarTile::Setup& s = tile_->setup_;
    const QRectF frame(0, 0, width(), 44);
    // The shadow is painted by a widget of its own, so repainting the face does not refresh it. It
    // is asked to update only when the selection has flipped since the last paint.
    if (s.selected != shadowSelected_) {
      shadowSelected_ = s.selected;
      shadow_->update();
    }
    if (s.selected) {
      fillRounded(p, frame, 14, c.surface);
      strokeRounded(p, frame, 14, c.hairline, 1);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Everything below is laid out left to right and flipped here for right-to-left. At a width of
    // 236, a box from 10 to 38 moves to 236 - 38 = 198, which is again 10 from its edge.
    auto mirror = [&](QRectF r) {
      if (rtl) r.moveLeft(width() - r.right());
      return r;
    };
    const double pad = s.rail ? 0 : 10;
    // On a rail the icon is centred, and a group's moves 5 to the left to make room for its
    // chevron. At a width of 56 a row's icon starts at 14 and a group's at 9, so the group's
    // chevron runs from 39 to 55.
    const QRectF box = s.rail ? QRectF((width() - 28) / 2.0 - (s.isGroup ? 5 : 0), 8, 28, 28) : QRectF(pad, 8, 28, 28);
    if (s.rail || !s.isGroup) {
      fillRounded(p, mirror(box), 9, s.selected ? AppTheme::alpha(c.accent, 0.13) : c.rimSand);
      LumoIcon::paint(p, mirror(box), s.glyph, c.accent, 16, std::nullopt, layoutDirection());
    }
    // The end edge of the space still free. The chevron and then the count pill each take their
    // width and a gap of 8 from it, and the label gets what remains.
    double right = width() - pad;
    if (s.isGroup) {
      const QRectF chev = s.rail ? QRectF(box.right() + 2, 14, 16, 16) : QRectF(right - 16, 14, 16, 16);
      p.save();
      const QPointF centre = mirror(chev).center();
      p.translate(centre);
      // A full turn_ of 1 is a quarter circle. The chevron points along the reading direction when
      // closed, so right-to-left turns the other way and both end up pointing down.
      p.rotate((rtl ? -90 : 90) * tile_->turn_);
      p.translate(-centre);
      LumoIcon::paint(p, mirror(chev), rtl ? LumoGlyph::chevronBack : LumoGlyph::chevronNext, c.faint, 16);
      p.restore();
      if (!s.rail) right -= 16 + 8;
    }
    if (s.count > 0) {
      if (s.rail) {
        QRectF dot(width() - 8 - 8, 8, 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(c.danger);
        p.drawEllipse(mirror(dot));
      } else {
        const TextStyle ts = AppType::style(600, 12, c.onInk, 1.0);
        const QString n = QString::number(s.count);
        // The pill is never narrower than its height of 22, so a short number sits in a circle;
        // text 20 wide makes a pill of 34.
        const double w = std::max(22.0, textWidth(ts, n) + 14);
        const QRectF pill(right - w, 11, w, 22);
        fillRounded(p, mirror(pill), 11, c.danger);
        TextLayoutOptions o;
        o.wrap = false;
        o.align = Qt::AlignCenter;
        drawText(p, mirror(pill), ts, n, o);
        right -= w + 8;
      }
    }
    if (s.rail) return;
    // A heading in the wide sidebar has no icon, so its label starts at the padding of 10; a row's
    // label starts after the icon, at 10 + 28 + 12 = 50.
    const double left = s.isGroup ? pad : box.right() + 12;
    TextStyle ts = s.isGroup ? AppType::style(600, 14, c.muted)
                             : s.selected ? AppType::style(600, 14.5, c.inkText) : AppType::style(500, 14.5, c.muted);
    TextLayoutOptions o;
    o.wrap = false;
    o.align = Qt::AlignLeading | Qt::AlignVCenter;
    o.direction = layoutDirection();
    // With a long count in a narrow tile the space left could fall below zero, so the width stops
    // at 0.
    drawText(p, mirror(QRectF(left, 0, std::max(0.0, right - left), 44)), ts, s.label, o);
  }

 private:
  SidebarTile* tile_;
  ShadowUnderlay* shadow_;
  bool shadowSelected_ = false;
};

namespace {
// The dark tag that floats beside a rail tile while the pointer is over it.
class HoverTag : public QWidget {
 public:
  HoverTag(const QString& label, QWidget* window) : QWidget(window), label_(label) {
    setObjectName(QStringLiteral("sidebar-hover-tag"));
    // The tag must not catch the pointer, or showing it under the pointer would make the tile
    // receive a leave event and hide it again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const TextStyle s = style();
    // Rounded up so that a fractional text width is not cut; the padding is 10 at each side and 6
    // above and below.
    resize(int(std::ceil(textWidth(s, label) + 20)), int(std::ceil(s.lineHeight() + 12)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    fillRounded(p, rect(), 10, AppTheme::colors().ink);
    TextLayoutOptions o;
    o.wrap = false;
    o.align = Qt::AlignCenter;
    drawText(p, rect(), style(), label_, o);
  }

 private:
  static TextStyle style() { return AppType::style(600, 13, AppTheme::colors().onInk); }
  QString label_;
};
}  // namespace

SidebarTile::SidebarTile(Setup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
  // A heading's id arrives as "group-" and the group's id, and mid(6) drops that prefix:
  // "group-work" is named "sidebar-group-work".
  setObjectName(setup_.isGroup ? QStringLiteral("sidebar-group-") + setup_.id.mid(6)
                              : QStringLiteral("sidebar-row-") + setup_.id);
  // A tile built open starts with its chevron already turned; only setOpen() animates it.
  turn_ = setup_.open ? 1 : 0;
  face_ = new SidebarTileFace(this);
  face_->setFixedHeight(44);
  auto* press = new PressFeedback(face_, PressKind::row, this);
  press->setBorderRadius(14);
  press->setOnTap(setup_.onTap);
  // A touch has no hover, so on a rail a long press shows the label and another hides it.
  if (setup_.rail) press->setOnLongPress([this] { setHover(!hover_); });
  press->setAccessibleName(setup_.label);
  setAccessibleSelected(press, setup_.selected);
  marker_ = new QWidget(this);
  marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
  marker_->hide();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 2);
  l->addWidget(press);
  // These two need the face, the marker and the PressFeedback to exist already, so they come last.
  setSelected(setup_.selected);
  setCount(setup_.count);
}

// The tag stands on the window, not in the tile: a tile rebuilt away while hovered takes it along.
SidebarTile::~SidebarTile() { delete tag_; }

// Updates the look, the accessible state and the marker's name together. The marker carries the
// "sidebar-selected-" name only while the tile is selected, so a lookup by that name finds nothing
// otherwise.
void SidebarTile::setSelected(bool selected) {
  setup_.selected = selected;
  marker_->setObjectName(selected ? QStringLiteral("sidebar-selected-") + setup_.id : QString());
  if (auto* press = findChild<PressFeedback*>()) setAccessibleSelected(press, selected);
  face_->update();
}

void SidebarTile::setCount(int count) {
  setup_.count = count;
  // Keyed markers for the badge, so tests and automation find the dot or the pill.
  auto* badge = findChild<QWidget*>(QStringLiteral("badge-marker"), Qt::FindDirectChildrenOnly);
  if (!badge) {
    badge = new QWidget(this);
    badge->setProperty("pobiBadge", true);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->hide();
  }
  // The name follows what the face paints for a positive count: the dot on a rail, the numbered
  // pill in the wide sidebar.
  badge->setObjectName(count <= 0 ? QStringLiteral("badge-marker")
                                  : setup_.rail ? QStringLiteral("sidebar-dot-") + setup_.id : setup_.countKey);
  if (count <= 0) badge->setObjectName(QStringLiteral("badge-marker"));
  face_->update();
}

// Turns the chevron to its new state; showing or hiding the rows is the work of
// PobiSidebar::toggle(). The animation is made on first use and then reused, so its signal is
// connected once.
void SidebarTile::setOpen(bool open) {
  setup_.open = open;
  if (!chevron_) {
    chevron_ = new QVariantAnimation(this);
    chevron_->setEasingCurve(Curves::easeOutCubic());
    connect(chevron_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      turn_ = v.toDouble();
      face_->update();
    });
  }
  chevron_->stop();
  chevron_->setDuration(PobiMotion::of(this).quick);
  // Starting from the present turn keeps a reversal smooth: a chevron closed again at 0.4 runs
  // from 0.4 back to 0 instead of jumping to 1 first.
  chevron_->setStartValue(turn_);
  chevron_->setEndValue(open ? 1.0 : 0.0);
  chevron_->start();
}

void SidebarTile::setHover(bool hover) {
  // The wide sidebar shows its labels, so it needs no tag. A repeated call with the same state is
  // dropped, which keeps a second tag from being made over the first.
  if (!setup_.rail || hover == hover_) return;
  hover_ = hover;
  if (hover) {
    // As a child of the window the tag can reach past the scroll area, which would clip a child of
    // the tile.
    auto* tag = new HoverTag(setup_.label, window());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The tag starts 64 from the tile's leading edge, which is 8 beyond a tile 56 wide. In
    // right-to-left its right edge lies 64 from the tile's right edge, so a tag 80 wide starts at
    // 56 - 64 - 80 = -88.
    QPoint at = mapTo(window(), QPoint(rtl ? width() - 64 - tag->width() : 64, 8));
    tag->move(at);
    tag->show();
    tag->raise();
    tag_ = tag;
  } else if (tag_) {
    tag_->deleteLater();
    tag_ = nullptr;
  }
}

void SidebarTile::enterEvent(QEnterEvent*) { setHover(true); }
void SidebarTile::leaveEvent(QEvent*) { setHover(false); }

// ---------------------------------------------------------------------------------------------------
// Sidebar

PobiSidebar::PobiSidebar(std::vector<SidebarRow> rows, std::vector<SidebarGroup> groups, QString selected,
                         std::function<void(QString)> onSelect, QWidget* header, QWidget* footer, bool rail,
                         pobi::Prefs* prefs, QWidget* parent)
    : QWidget(parent), rows_(std::move(rows)), groups_(std::move(groups)), selected_(std::move(selected)),
      onSelect_(std::move(onSelect)), header_(header), footer_(footer), rail_(rail), prefs_(prefs) {
  setObjectName(QStringLiteral("pobi-sidebar"));
  setAutoFillBackground(true);
  // A group with no stored state starts closed. Without prefs every group does, apart from those
  // holding the selected row.
  if (prefs_)
    for (const SidebarGroup& g : groups_)
      if (prefs_->getBool(prefKey(g.id)).value_or(false)) open_.insert(g.id);
  openGroupsOfSelected();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (header_) column->addWidget(header_);
  list_ = new QWidget;
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list_);
  scroll->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget() turns the background fill on, so it is turned off after that call to
  // let the sidebar's own background show.
  list_->setAutoFillBackground(false);
  column->addWidget(new GlassScrollFade(scroll, scroll, false, true), 1);
  if (footer_) column->addWidget(footer_);
  build();
}

// Only adds to open_, so groups the user opened stay open. Nothing is written to the prefs here: a
// group opened for the selection is not remembered as the user's choice.
void PobiSidebar::openGroupsOfSelected() {
  for (const SidebarGroup& g : groups_)
    for (const SidebarRow& r : g.rows)
      if (r.id == selected_) open_.insert(g.id);
}

SidebarTile* PobiSidebar::tile(const QString& tileId) const { return tiles_.value(tileId); }

// Makes all tiles afresh from rows_, groups_, open_, selected_ and rail_, so those must be up to
// date before the call. Tile pointers taken earlier, from tile() for instance, are dead
// afterwards. The header and footer are outside list_ and stay.
void PobiSidebar::build() {
  qDeleteAll(list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  // A widget accepts a new layout only once the old one is gone.
  delete list_->layout();
  tiles_.clear();
  bodies_.clear();
  auto* column = new QVBoxLayout(list_);
  column->setContentsMargins(rail_ ? 8 : 12, 0, rail_ ? 8 : 12, 8);
  column->setSpacing(0);
  auto rowTile = [this](const SidebarRow& r) {
    SidebarTile::Setup s;
    s.id = r.id;
    s.glyph = r.glyph;
    s.label = r.label;
    // The tap handler outlives this call, so it keeps its own copy of the id rather than a
    // reference to the row.
    const QString id = r.id;
    s.onTap = r.onTap ? r.onTap : std::function<void()>([this, id] {
      if (onSelect_) onSelect_(id);
    });
    s.count = r.badge;
    s.countKey = QStringLiteral("sidebar-count-") + r.id;
    s.selected = !r.onTap && r.id == selected_;
    s.rail = rail_;
    auto* t = new SidebarTile(s);
    tiles_.insert(r.id, t);
    return t;
  };
  for (const SidebarRow& r : rows_) column->addWidget(rowTile(r));
  if (!groups_.empty()) column->addSpacing(10);
  for (const SidebarGroup& g : groups_) {
    SidebarTile::Setup s;
    s.id = QStringLiteral("group-") + g.id;
    // A heading's icon is painted only on a rail; it borrows the first row's, and an empty group
    // gets the dots.
    s.glyph = g.rows.empty() ? LumoGlyph::moreDots : g.rows.front().glyph;
    s.label = g.label;
    const QString gid = g.id;
    s.onTap = [this, gid] { toggle(gid); };
    s.open = open_.contains(g.id);
    // An open group's rows show their own badges, so the heading shows none. Closed, rows with 2
    // and 3 give a heading of 5.
    s.count = s.open ? 0 : g.count();
    s.countKey = QStringLiteral("sidebar-group-") + g.id + QStringLiteral("-count");
    s.isGroup = true;
    s.rail = rail_;
    auto* heading = new SidebarTile(s);
    tiles_.insert(s.id, heading);
    column->addWidget(heading);
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    for (const SidebarRow& r : g.rows) bodyColumn->addWidget(rowTile(r));
    // A closed group's rows exist all the same, squeezed to no height, so tiles_ holds them and
    // their counts and selection can be kept current.
    body->setMaximumHeight(open_.contains(g.id) ? QWIDGETSIZE_MAX : 0);
    bodies_.insert(g.id, body);
    column->addWidget(body);
  }
  column->addStretch(1);
}

// Works on the existing widgets instead of calling build(), so that the chevron and the body can
// animate.
void PobiSidebar::toggle(const QString& groupId) {
  const bool open = !open_.contains(groupId);
  if (open) open_.insert(groupId);
  else open_.remove(groupId);
  if (SidebarTile* heading = tiles_.value(QStringLiteral("group-") + groupId)) {
    heading->setOpen(open);
    for (const SidebarGroup& g : groups_)
      if (g.id == groupId) heading->setCount(open ? 0 : g.count());
  }
  if (QWidget* body = bodies_.value(groupId)) {
    // The size hint comes from the body's layout and ignores the maximum height, so the full
    // height is known even while the body is held at 0.
    const int full = body->sizeHint().height();
    auto* anim = new QVariantAnimation(body);
    anim->setDuration(PobiMotion::of(this).resize);
    anim->setEasingCurve(Curves::easeOutCubic());
    anim->setStartValue(open ? 0 : body->height());
    anim->setEndValue(open ? full : 0);
    connect(anim, &QVariantAnimation::valueChanged, body, [body](const QVariant& v) { body->setMaximumHeight(v.toInt()); });
    connect(anim, &QAbstractAnimation::finished, body, [body, open] {
      // Once open the limit is lifted altogether, so the body can follow its rows if they later
      // need more height than was measured.
      body->setMaximumHeight(open ? QWIDGETSIZE_MAX : 0);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }
  if (prefs_) prefs_->setBool(prefKey(groupId), open);
}

void PobiSidebar::setSelected(const QString& id) {
  if (id == selected_) return;
  selected_ = id;
  const QSet<QString> before = open_;
  openGroupsOfSelected();
  // The new selection lies in a group that was closed: the list is rebuilt with that group open,
  // at once and without animation, and build() marks the tile itself.
  if (before != open_) {
    build();
    return;
  }
  for (const SidebarRow& r : rows_)
    if (SidebarTile* t = tiles_.value(r.id)) t->setSelected(!r.onTap && r.id == id);
  for (const SidebarGroup& g : groups_)
    for (const SidebarRow& r : g.rows)
      if (SidebarTile* t = tiles_.value(r.id)) t->setSelected(!r.onTap && r.id == id);
}

void PobiSidebar::setCounts(const std::vector<SidebarRow>& rows, const std::vector<SidebarGroup>& groups) {
  // Copies badges between rows with the same id. Ids the sidebar does not have are ignored, rows
  // not given keep their badge, and labels and glyphs are not touched.
  const auto take = [this](std::vector<SidebarRow>& mine, const std::vector<SidebarRow>& given) {
    for (SidebarRow& r : mine)
      for (const SidebarRow& g : given)
        if (g.id == r.id && g.badge != r.badge) {
          r.badge = g.badge;
          if (SidebarTile* t = tiles_.value(r.id)) t->setCount(r.badge);
        }
  };
  take(rows_, rows);
  for (SidebarGroup& mine : groups_) {
    for (const SidebarGroup& given : groups)
      if (given.id == mine.id) take(mine.rows, given.rows);
    // The heading's sum is read after the group's rows have taken their new badges.
    if (SidebarTile* heading = tiles_.value(QStringLiteral("group-") + mine.id))
      heading->setCount(open_.contains(mine.id) ? 0 : mine.count());
  }
}

void PobiSidebar::setRail(bool rail) {
  // The shell calls this on every resize, so an unchanged form must not cost a rebuild. A changed
  // one needs it, since a tile's long press and margins are settled when it is built.
  if (rail == rail_) return;
  rail_ = rail;
  build();
}

// ---------------------------------------------------------------------------------------------------
// Shell

DesktopShell::DesktopShell(std::vector<SidebarRow> rows, std::vector<SidebarGroup> groups,
                           std::vector<ShellDestination> destinations, QString selected,
                           std::function<void(QString)> onSelect, QWidget* header, QWidget* footer, pobi::Prefs* prefs,
                           QWidget* parent)
    : QWidget(parent), destinations_(std::move(destinations)), selected_(std::move(selected)),
      onSelect_(std::move(onSelect)) {
  setObjectName(QStringLiteral("desktop-shell"));
  setAutoFillBackground(true);
  current_ = selected_;
  bool known = false;
  for (const auto& d : destinations_) known |= d.id == current_;
  // An id that matches no destination falls back to the first one, so there is a page to show.
  // With no destinations current_ stays as given and sync() builds nothing.
  if (!known && !destinations_.empty()) current_ = destinations_.front().id;
  sidebarBox_ = new QWidget;
  sidebarBox_->setObjectName(QStringLiteral("sidebar-width-box"));
  auto* boxLayout = new QVBoxLayout(sidebarBox_);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  // The sidebar starts in its wide form; resizeEvent() sets the rail and the box's width together.
  sidebar_ = new PobiSidebar(std::move(rows), std::move(groups), current_, [this](QString id) { select(id); }, header,
                             footer, false, prefs);
  boxLayout->addWidget(sidebar_);
  sidebarBox_->setFixedWidth(kSidebarWidth);
  stage_ = new QWidget;
  stage_->setObjectName(QStringLiteral("desktop-stage"));
  new QStackedLayout(stage_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(sidebarBox_);
  row->addWidget(stage_, 1);
  sync(false);
}

pobi::Navigator* DesktopShell::navigatorOf(const QString& id) const { return navigators_.value(id); }
QWidget* DesktopShell::contentOf(const QString& id) const { return contents_.value(id); }

void DesktopShell::resizeEvent(QResizeEvent*) {
  const bool rail = pobi::Desktop::railOf(this);
  sidebarBox_->setFixedWidth(rail ? kRailWidth : kSidebarWidth);
  sidebar_->setRail(rail);
}

void DesktopShell::select(const QString& id) {
  if (id == current_) {
    // The selected destination again: back to its root page.
    if (pobi::Navigator* nav = navigators_.value(id); nav && nav->isVisible()) nav->popToBase();
    return;
  }
  // current_ is left alone here: if the owner does not answer with setSelected(), the shell stays
  // where it is.
  if (onSelect_) onSelect_(id);
}

// selected_ keeps the id as asked for, while current_ is the destination really shown, after the
// same fallback as in the constructor. The fade runs only if the shown one changed.
void DesktopShell::setSelected(const QString& id) {
  selected_ = id;
  const QString before = current_;
  current_ = id;
  bool known = false;
  for (const auto& d : destinations_) known |= d.id == current_;
  if (!known && !destinations_.empty()) current_ = destinations_.front().id;
  sidebar_->setSelected(current_);
  sync(current_ != before);
}

// Brings contents_ and navigators_ in line with current_. A destination's page is built on its
// first visit, not up front; with keepAlive it then stays with its pushed pages, and without it a
// later visit starts anew.
void DesktopShell::sync(bool fade) {
  auto* stack = static_cast<QStackedLayout*>(stage_->layout());
  for (const ShellDestination& d : destinations_) {
    const bool isCurrent = d.id == current_;
    if (!isCurrent && !d.keepAlive && contents_.contains(d.id)) {
      // Left and not kept: its pages and navigator go.
      QWidget* gone = contents_.take(d.id);
      navigators_.remove(d.id);
      stack->removeWidget(gone);
      // Deletion waits for the event loop, so a call that came from a widget on the page being
      // left can still return through it.
      gone->deleteLater();
    }
    if (isCurrent && !contents_.contains(d.id)) {
      auto* content = new QWidget;
      content->setObjectName(QStringLiteral("desktop-content-") + d.id);
      auto* l = new QVBoxLayout(content);
      l->setContentsMargins(0, 0, 0, 0);
      // A destination without a screen gets an empty page, and one that does not own its chrome is
      // wrapped in a page that carries its title.
      QWidget* root = d.screen ? d.screen() : new QWidget;
      if (!d.ownsChrome) root = new PushedPage(d.title, root);
      auto* nav = new pobi::Navigator(root);
      nav->setObjectName(QStringLiteral("desktop-") + d.id);
      // Pages pushed inside a destination fade in; toasts raised inside show in its content area.
      connect(nav, &pobi::Navigator::didPush, nav, [nav](pobi::Route* r) {
        // Modal routes are left out of this fade.
        if (r && r->content() && !r->isModal()) fadeIn(r->content(), PobiMotion::of(nav).quick);
      });
      AppFeedback::observe(nav);
      auto* shown = new RouteShownTab(nav, true);
      l->addWidget(shown);
      ToastHost::install(content);
      contents_.insert(d.id, content);
      navigators_.insert(d.id, nav);
      stack->addWidget(content);
    }
  }
  // Kept destinations remain in the stack, so each is told whether it is the one shown, before the
  // stack switches.
  for (auto it = contents_.begin(); it != contents_.end(); ++it)
    if (auto* shown = it.value()->findChild<RouteShownTab*>()) shown->setShown(it.key() == current_);
  if (QWidget* c = contents_.value(current_)) stack->setCurrentWidget(c);
  if (fade) fadeIn(stage_, kFadeMs);
}

}  // namespace app
