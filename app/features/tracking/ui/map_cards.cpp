/*
 * Draws the small painted pieces of the people panel: a bordered list of person rows, an
 * empty-state card with an optional action, a labelled switch, the people filter and a text
 * button. The pieces hold what they were built with and change none of it on a tap; they call the
 * callback they were given, and a new state shows once the owner builds the piece again. Child
 * widgets lay themselves out through Qt layouts, except the filter pills, which are placed by hand
 * on every resize. Reading direction is checked at paint or placement time, so right-to-left
 * mirrors bars, knobs and pills.
 */
#include "app/features/tracking/ui/map_cards.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/balanced_rows.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/text/styled_text.h"
#include "app/features/tracking/ui/widgets/map_pieces.h"
#include "app/l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Opens its own painter on the widget and closes it on return. Qt allows one active painter per
// widget, so call it before opening another. The half-pixel inset centres the 1 px border on whole
// pixels and keeps it inside the widget.
void whiteCard(QWidget* w, double radius) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(AppTheme::colors().hairline, 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

class EyeButton : public QWidget {
 public:
  EyeButton(bool hidden, const QString& key, std::function<void()> onTap) : hidden_(hidden), onTap_(std::move(onTap)) {
    setObjectName(key);
    // Narrower than tall: the glyph needs no more, and the row's name gets the room.
    setFixedSize(32, 36);
    setCursor(Qt::PointingHandCursor);
    const AppLocalizations& t = uiTexts(this);
    // The text names what a tap will do, not the present state: a hidden person gets the "show"
    // text. It doubles as the accessible name, since the button has no visible label.
    setToolTip(hidden ? t.tasksDoneShow() : t.tasksDoneHide());
    setAccessibleName(toolTip());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    LumoIcon::paint(p, QRectF(rect()), hidden_ ? LumoGlyph::eyeOff : LumoGlyph::eye, AppTheme::colors().muted, 18);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) onTap_();
    // Accepting the release ends it here. If it went on to the parent row, one tap on the eye
    // would also run the row's own tap.
    e->accept();
  }

 private:
  bool hidden_;
  std::function<void()> onTap_;
};

// The person's face: initials on their colour; their photo ringed in it when they have one (the
// initials stand in until it loads); grey when hidden.
class RowFace : public QWidget {
 public:
  explicit RowFace(const MapPersonRow::Options& o)
      : colour_(o.colour), initials_(InitialsAvatar::initialsOf(o.name)), hidden_(o.hidden), selected_(o.selected) {
    setFixedSize(40, 40);
    // A hidden person never gets the ring, even with a photo, so the greyed initials disc is what
    // shows. A missing profile, a missing address and an empty one all lead to the initials too.
    ring_ = !o.hidden && o.profile && o.profile->avatarUrl() && !o.profile->avatarUrl()->isEmpty();
    if (ring_) {
      setObjectName(QStringLiteral("map-row-ring-") + o.memberId);
      auto* photo = new PersonAvatar({.fill = o.colour, .ink = QColor(Qt::white), .profile = o.profile, .name = o.name,
                                      .radius = kPhotoRadius},
                                     this);
      photo->setObjectName(QStringLiteral("map-row-photo"));
      // The photo is 30 px wide in the 40 px face, so it starts at 5. The ring's stroke runs from
      // radius 17.25 to 19.75, which leaves a gap of 2.25 px around the photo's radius of 15 and
      // stays inside the widget.
      const int side = int(2 * kPhotoRadius);
      photo->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColorRoles& c = AppTheme::colors();
    QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (ring_) {
      p.setPen(QPen(colour_, 2.5));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
      return;
    }
    // Selection changes the disc only while the person is hidden: a dark disc with light initials
    // instead of the disabled pair. A visible person keeps their own colour with white initials
    // either way.
    const QColor fill = hidden_ ? (selected_ ? c.inkText : c.disabledFill) : colour_;
    const QColor ink = hidden_ ? (selected_ ? c.onInk : c.disabledText) : QColor(Qt::white);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    const TextStyle st = AppType::style(600, 14, ink);
    p.setFont(fontFor(st, initials_));
    p.setPen(ink);
    p.drawText(disc, Qt::AlignCenter, initials_);
  }

 private:
  static constexpr double kPhotoRadius = 15;
  QColor colour_;
  QString initials_;
  bool hidden_;
  bool selected_;
  bool ring_ = false;
};

}  // namespace

// Takes ownership of the rows: adding them to the layout makes the card their parent. Separators
// go in front of every row but the first, so three rows get two lines and an empty list gets none.
MapListCard::MapListCard(const QList<QWidget*>& rows, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("map-list-card"));
  auto* col = new QVBoxLayout(this);
  // One pixel on each side keeps the rows, which paint their own backgrounds, off the card's
  // painted border.
  col->setContentsMargins(1, 1, 1, 1);
  col->setSpacing(0);
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      auto* line = new QWidget;
      line->setFixedHeight(1);
      line->setAutoFillBackground(true);
      QPalette pal = line->palette();
      pal.setColor(QPalette::Window, AppTheme::colors().hairline);
      line->setPalette(pal);
      col->addWidget(line);
    }
    col->addWidget(rows[i]);
  }
}

void MapListCard::paintEvent(QPaintEvent*) { whiteCard(this, 16); }

// The options are moved into o_ before the body runs, so everything below must read o_ and not the
// emptied parameter.
MapPersonRow::MapPersonRow(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("map-row-") + o_.memberId);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(o_.name);
  // The style lambdas below keep this reference after the constructor returns, so it must refer to
  // an object that outlives the texts. The hidden flag is a local and is therefore captured by
  // value.
  const AppColorRoles& c = AppTheme::colors();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 4, 8);
  // Gaps set one by one: the eye's glyph stands inside its own square, so it sits closer.
  row->setSpacing(0);
  row->addWidget(new RowFace(o_));
  row->addSpacing(10);
  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  const bool hidden = o_.hidden;
  // The texts get every pixel the face, the trailing text and the eye leave: in the desktop pane a
  // name then keeps one line beside "Day route", and a long (Arabic) line wraps rather than stacks.
  auto* name = new StyledText(o_.name, [hidden, &c] { return AppType::style(600, 15, hidden ? c.faint : c.inkText); });
  name->setMaxLines(2);
  name->setObjectName(QStringLiteral("map-row-name"));
  auto* line = new StyledText(o_.line, [&c] { return AppType::style(400, 12, c.muted); });
  line->setMaxLines(0);
  line->setObjectName(QStringLiteral("map-row-line"));
  text->addWidget(name);
  text->addWidget(line);
  row->addLayout(text, 1);
  row->addSpacing(8);
  if (o_.trailing) {
    auto* trailing = new StyledText(*o_.trailing, [&c] { return AppType::style(600, 12, c.accent); });
    trailing->setNoWrap(true);
    trailing->setObjectName(QStringLiteral("map-row-trailing"));
    trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
    row->addSpacing(2);
  }
  row->addWidget(new EyeButton(o_.hidden, QStringLiteral("map-eye-") + o_.memberId, o_.onEye));
  // Mouse events pass through the face and the texts to the row, so a tap on them counts as a tap
  // on the row. The eye is spared by its name prefix: change that prefix above and the eye goes
  // dead. The loop has to come last, because children added after it would keep their own mouse
  // handling.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->objectName().startsWith(QStringLiteral("map-eye-"))) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MapPersonRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppColorRoles& c = AppTheme::colors();
  // Selection wins over hidden: a row that is both gets the accent tint and not the sand fill. The
  // 3 px bar marks the leading edge; in a right-to-left row 300 wide it starts at 297.
  if (o_.selected) {
    p.fillRect(rect(), AppTheme::alpha(c.accent, 0.1));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.fillRect(QRect(rtl ? width() - 3 : 0, 0, 3, height()), c.accent);
  } else if (o_.hidden) {
    p.fillRect(rect(), c.paneSand);
  }
}

void MapPersonRow::mouseReleaseEvent(QMouseEvent* e) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it. The
  // bounds check lets someone cancel a tap by dragging off the row.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && o_.onTap) o_.onTap();
}

// --------------------------------------------------------------------------------------------------

MapEmptyCard::MapEmptyCard(LumoGlyph glyph, const QString& title, const QString& body, std::optional<QString> actionLabel,
                           std::function<void()> action, const QString& actionKey, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("map-empty-card"));
  const AppColorRoles& c = AppTheme::colors();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(18, 18, 18, 16);
  col->setSpacing(6);
  // This widget paints nothing: it reserves the space and carries the icon, 11 px in from each
  // side (11 + 22 + 11 = 44). The tinted circle behind it is drawn by the card's paintEvent.
  auto* disc = new QWidget;
  disc->setFixedSize(44, 44);
  auto* icon = new LumoIcon(glyph, 22, c.accent, std::nullopt, disc);
  icon->setGeometry(11, 11, 22, 22);
  col->addWidget(disc, 0, Qt::AlignHCenter);
  auto* head = new StyledText(title, [&c] { return AppType::style(600, 16, c.inkText); });
  head->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  head->setObjectName(QStringLiteral("map-empty-title"));
  col->addWidget(head);
  if (!body.isEmpty()) {
    auto* b = new StyledText(body, [&c] { return AppType::style(400, 13, c.muted); });
    b->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(b);
  }
  // A label without an action still shows, but as a disabled, faint button, because MapTextAction
  // enables itself only when it has a callback.
  if (actionLabel) {
    auto* a = new MapTextAction(*actionLabel, actionKey, std::move(action));
    col->addWidget(a, 0, Qt::AlignHCenter);
  }
}

void MapEmptyCard::paintEvent(QPaintEvent*) {
  whiteCard(this, 16);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::alpha(AppTheme::colors().accent, 0.12));
  // Must match the layout in the constructor: 18 is its top margin and 44 the size of the icon's
  // holder. Change one without the other and the icon slips out of its circle.
  p.drawEllipse(QRectF(width() / 2.0 - 22, 18, 44, 44));
}

// --------------------------------------------------------------------------------------------------

InkSwitch::InkSwitch(bool value, std::function<void(bool)> onChanged, const QString& label, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)), label_(label) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(label);
  // The hint is the widest the switch may grow; in a tighter row it can shrink, and the label is
  // then elided while the track keeps its size.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize InkSwitch::sizeHint() const {
  // A little slack: painted and measured widths differ by a pixel in some scripts.
  return {int(std::ceil(textWidth(AppType::style(500, 13), label_))) + 8 + 42 + 4, 30};
}

void InkSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorRoles& c = AppTheme::colors();
  const QRectF track(width() - 42, (height() - 26) / 2.0, 42, 26);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF t = rtl ? QRectF(0, track.top(), 42, 26) : track;
  const TextStyle st = AppType::style(500, 13, c.inkText);
  const QFont font = fontFor(st, label_);
  p.setFont(font);
  p.setPen(c.inkText);
  const QRectF textBox = rtl ? QRectF(50, 0, width() - 50, height()) : QRectF(0, 0, width() - 50, height());
  // The side is already chosen by hand, so AlignAbsolute stops Qt from mirroring it a second time
  // in a right-to-left layout.
  p.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
             QFontMetricsF(font).elidedText(label_, Qt::ElideRight, textBox.width()));
  p.setPen(Qt::NoPen);
  p.setBrush(value_ ? c.inkText : c.hairline);
  p.drawRoundedRect(t, 13, 13);
  // "On" puts the knob at the trailing end: right in left-to-right, left in right-to-left. So the
  // knob sits on the right when exactly one of the two flags is true.
  const bool atEnd = value_ != rtl;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(atEnd ? t.right() - 23 : t.left() + 3, t.top() + 3, 20, 20));
}

void InkSwitch::mouseReleaseEvent(QMouseEvent* e) {
  // Only reports the wanted value. value_ stays as it is, so the knob does not move until the
  // owner makes a switch with the new value.
  if (e->button() == Qt::LeftButton && onChanged_) onChanged_(!value_);
}

void InkSwitch::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && onChanged_) onChanged_(!value_);
  else QWidget::keyPressEvent(e);
}

// --------------------------------------------------------------------------------------------------

namespace {
// The pills' row inside the strip: as big as it was made.
class PillRow : public QWidget {
 public:
  // setFixedSize also sets the minimum size, so this hint follows each width that arrange gives
  // the row.
  [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
};
}  // namespace

MapFilterPills::MapFilterPills(MapPeopleFilter filter, std::function<void(MapPeopleFilter)> onChanged, bool desktop,
                               QWidget* parent)
    : QWidget(parent), desktop_(desktop) {
  setObjectName(QStringLiteral("map-filter-pills"));
  const AppLocalizations& t = uiTexts(this);
  const std::pair<MapPeopleFilter, QString> items[] = {{MapPeopleFilter::all, t.schedFilterAll()},
                                                       {MapPeopleFilter::housekeepers, t.mapFilterHousekeepers()},
                                                       {MapPeopleFilter::handymen, t.mapFilterHandymen()},
                                                       {MapPeopleFilter::managers, t.roleFilterManagers()}};
  // On a phone the pills keep one row: spread across the panel, or sideways in a strip.
  if (!desktop_) {
    row_ = new PillRow;
    row_->setObjectName(QStringLiteral("map-filter-row"));
  }
  MapFilterPill* chosen = nullptr;
  for (const auto& [value, label] : items) {
    const MapPeopleFilter v = value;
    auto* pill = new MapFilterPill(label, v == filter, [onChanged, v] { if (onChanged) onChanged(v); }, 14,
                                   row_ ? row_ : this);
    pill->setObjectName(QStringLiteral("map-filter-") + mapPeopleFilterName(v));
    pill->setProperty("label", label);
    pills_ << pill;
    if (v == filter) chosen = pill;
  }
  if (row_) {
    // The width of 1 is a placeholder; arrange sets the real one on the first resize. The height
    // is already final.
    row_->setFixedSize(1, pills_.first()->sizeHint().height());
    strip_ = new ChipStrip(row_, 14, this);
    // The map shows through beside the pills; no page-coloured fade over it.
    strip_->setFadeColor(Qt::transparent);
    strip_->setChosen(chosen);
  }
}

// Const, yet it moves the child widgets and, on a phone, renames this widget according to the
// layout chosen. Code that finds the phone filter by object name has to allow for both names.
void MapFilterPills::arrange(int width) const {
  const int n = int(pills_.size());
  const int h = pills_.first()->sizeHint().height();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (!desktop_) {
    strip_->setGeometry(0, 0, width, h);
    // Worked out on the pills as drawn (each pill's box reaches `room` past it for the shadow): the
    // room left after the labels decides their side padding, 8 to 14; what is left beyond that is
    // shared out, the last pill taking the rest of the row.
    const double room = MapFilterPill::boxRoom() / 2;
    double labels = 0;
    for (MapFilterPill* p : pills_) labels += p->labelWidth();
    // Takes off the 14 px margins, the 6 px gaps and 2 px per pill. With width 390 and labels
    // totalling 220, spare is 116, the padding is capped at 14 and extra is 4, so each pill grows
    // by 1. With labels of 280, spare is 56, the padding is held at 8 and extra is -8, so the row
    // scrolls instead.
    const double spare = width - 28 - 6 * (n - 1) - 2 * n - labels;
    const double pad = std::clamp(spare / (2 * n), 8.0, 14.0);
    const double extra = spare - 2 * n * pad;
    const bool spread = std::isfinite(spare) && extra >= 0;
    const_cast<MapFilterPills*>(this)->setObjectName(spread ? QStringLiteral("map-filter-spread")
                                                            : QStringLiteral("map-filter-pills"));
    QList<int> xs;
    QList<int> widths;
    double x = 14;
    for (int i = 0; i < n; ++i) {
      MapFilterPill* p = pills_[i];
      // The strip layout sets 14 again, so a padding left by an earlier spread layout does not
      // linger. This comes before the size hint is read for the drawn width.
      p->setSidePadding(spread ? pad : 14);
      double drawn = spread ? p->labelWidth() + 2 * pad + 2 + extra / n : p->sizeHint().width() - 2 * room;
      if (spread && i == n - 1) drawn = width - 14 - x;
      // Only the stored box is rounded; x itself stays fractional, so rounding errors do not add
      // up along the row.
      xs << int(std::round(x - room));
      widths << int(std::round(drawn + 2 * room));
      x += drawn + 6;
    }
    // After the loop x stands one gap past the last pill: the 6 comes off and the 14 px end margin
    // goes on. In the strip layout this can be wider than the view.
    row_->setFixedSize(spread ? width : int(std::ceil(x - 6 + 14)), h);
    const int rw = row_->width();
    for (int i = 0; i < n; ++i) pills_[i]->setGeometry(rtl ? rw - xs[i] - widths[i] : xs[i], 0, widths[i], h);
    return;
  }
  // 6 apart as drawn, in both directions: each box overlaps its neighbours by the room it keeps for
  // its shadow (the outer boxes' room stays inside the view).
  const int room = int(MapFilterPill::boxRoom());
  // Here w is the drawn width and the box is wider by the room. If the room were 10, a pill hinted
  // at 100 would have w 90 and the next box would start at 96: the boxes overlap by 4 while the
  // drawn pills stand 6 apart.
  const auto put = [&](QWidget* p, int x, int y, int w) {
    p->setGeometry(rtl ? width - x - w - room : x, y, w + room, h);
  };
  const QList<int> rows = rowsOf(width);
  int x = 0;
  for (int i = 0; i < n; ++i) {
    const int w = pills_[i]->sizeHint().width() - room;
    if (i > 0 && rows[i] != rows[i - 1]) x = 0;
    put(pills_[i], x, rows[i] * (h - room + 6), w);
    x += w + 6;
  }
}

// Gives the row index of each pill, measured as drawn. One room is taken off the width for the
// outer edges. arrange and heightForWidth both rely on it, so the height asked for fits the rows
// placed.
QList<int> MapFilterPills::rowsOf(int width) const {
  QList<int> widths;
  const int room = int(MapFilterPill::boxRoom());
  for (QWidget* p : pills_) widths << p->sizeHint().width() - room;
  return balancedRows(widths, width - room, 6);
}

int MapFilterPills::heightForWidth(int w) const {
  const int h = pills_.first()->sizeHint().height();
  const int rows = desktop_ ? rowsOf(w).last() + 1 : 1;
  // Each further row adds h - room + 6, the same step arrange uses. With h 44, a room of 10 and
  // two rows that is 88 - 4 = 84: the second row starts at 40 and ends at 84.
  return rows * h - (rows - 1) * (int(MapFilterPill::boxRoom()) - 6);
}

// 360 is a nominal width; at the width really given, the desktop pills may break into a different
// number of rows.
QSize MapFilterPills::sizeHint() const { return {360, heightForWidth(360)}; }

void MapFilterPills::resizeEvent(QResizeEvent*) { arrange(width()); }

// --------------------------------------------------------------------------------------------------

MapTextAction::MapTextAction(const QString& label, const QString& key, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), onTap_(std::move(onTap)) {
  if (!key.isEmpty()) setObjectName(key);
  setAccessibleName(label);
  // Without a callback the button is disabled, so Qt sends it no mouse events and paintEvent draws
  // it in the faint colour.
  setEnabled(bool(onTap_));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

QSize MapTextAction::sizeHint() const {
  // The 20 px leave 10 on each side of the label, which is painted centred and never elided.
  return {int(std::ceil(textWidth(AppType::style(600, 14), label_))) + 20, 34};
}

void MapTextAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppColorRoles& c = AppTheme::colors();
  const TextStyle st = AppType::style(600, 14, isEnabled() ? c.accent : c.faint);
  p.setFont(fontFor(st, label_));
  p.setPen(st.color);
  p.drawText(rect(), Qt::AlignCenter, label_);
}

void MapTextAction::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

}  // namespace app
