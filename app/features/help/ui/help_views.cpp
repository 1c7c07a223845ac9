/*
 * Builds the help pages: the centre with its search, a category, an article, and the contact panel
 * they share. Each screen owns a WatchScope whose callback is render; render watches the providers
 * it needs, builds a fresh widget tree from their present values and swaps it for the old body.
 * Taps push the next screen through openHelpArticle and openHelpCategory. An article's raw text
 * goes through parseHelpBody and is drawn by HelpBlocksView with HelpRunText. Tap handlers that
 * need their screen hold it by QPointer, because the widget may be gone by then.
 */
#include "app/features/help/ui/help_views.h"

#include "app/core/widgets/auth/account_parts.h"
#include "app/core/auth/auth_providers.h"
#include "app/core/data/providers_of.h"
#include "app/core/widgets/legal/legal_doc_screen.h"
#include "app/core/legal/legal_docs.h"
#include "app/core/orgs/org_memberships.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/paint/ui_paint.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/shell/split_page.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/update/update_providers.h"
#include "app/l10n/app_localizations.h"
#include "platform/device/device.h"
#include "platform/ui/desktop.h"
#include "platform/ui/watch_scope.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#ifndef POBI_SUPPORT_EMAIL
// Applies only when the build does not define an address of its own.
#define POBI_SUPPORT_EMAIL "support@pobi.app"
#endif

namespace app {

namespace {

// Cuts the locale name at the first underscore or hyphen, so "en_GB" and "en-GB" both give "en".
// The index texts and the folders of the article files are looked up by this short code.
QString languageOf(const AppLocalizations& t) {
  return t.localeName().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
}
QString languageOf(const QWidget* w) { return languageOf(uiTexts(w)); }

// Watching the provider ties the page to the profile, so a change of role renders it again. No
// value yet, a failed read and an empty profile all come back as nullopt, which helpRoleOf reads
// as a worker.
std::optional<Profile> profileNow(pobi::WatchScope& w) {
  const auto v = w.watch(profileProvider);
  if (const ProfileValue* p = v.valueOrNull(); p && *p) return **p;
  return std::nullopt;
}

// The style function holds the colour it was given at the time of the call. eyebrow differs here:
// its function reads the accent colour from the theme whenever it is asked.
QWidget* styled(const QString& s, int weight, double size, QColor color, const QString& key = {}) {
  auto* w = new StyledText(s, [weight, size, color] { return AppType::style(weight, size, color); });
  if (!key.isEmpty()) w->setObjectName(key);
  return w;
}

QWidget* eyebrow(const QString& s, int above) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(4, above, 4, 10);
  v->addWidget(new StyledText(s.toUpper(), [] { return AppType::style(600, 12, AppTheme::colors().accent, {}, 1.68); }));
  return w;
}

QWidget* chevron() { return new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint); }

// A row of a list card: an optional glyph, a title run, a line, a count, a chevron; all of it taps.
QWidget* listRow(std::optional<LumoGlyph> glyph, QWidget* title, std::optional<QString> line, std::optional<QString> count,
                 std::function<void()> onTap, const QString& key, int minHeight, bool circled = false) {
  auto* face = new QWidget;
  face->setMinimumHeight(minHeight);
  auto* h = new QHBoxLayout(face);
  h->setContentsMargins(14, 10, 14, 10);
  h->setSpacing(12);
  if (glyph) {
    auto* icon = new LumoIcon(*glyph, 20, AppTheme::colors().accent);
    // The radius of 20 is half of the 40 by 40 disc, which makes it round; change both together.
    if (circled) {
      auto* disc = new QWidget;
      disc->setFixedSize(40, 40);
      disc->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(AppTheme::colors().warmWell.name()));
      auto* dl = new QHBoxLayout(disc);
      dl->setContentsMargins(0, 0, 0, 0);
      dl->addWidget(icon, 0, Qt::AlignCenter);
      h->addWidget(disc, 0, Qt::AlignVCenter);
    } else {
      h->addWidget(icon, 0, Qt::AlignVCenter);
    }
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // This stretch and the one after the texts share the spare height, so the title stays centred in
  // a row of minHeight whether or not a line follows it.
  texts->addStretch(1);
  texts->addWidget(title);
  // An empty line adds no widget. A category without a line in any usable language gets an empty
  // text from lineOf, and its title then stands alone.
  if (line && !line->isEmpty()) texts->addWidget(styled(*line, 400, 13, AppTheme::colors().muted));
  texts->addStretch(1);
  h->addLayout(texts, 1);
  if (count) h->addWidget(styled(*count, 500, 13, AppTheme::colors().muted), 0, Qt::AlignVCenter);
  h->addWidget(chevron(), 0, Qt::AlignVCenter);
  // The press wrapper takes in the whole face and carries the key, so the row is tapped and found
  // by name as one widget.
  auto* press = new PressFeedback(face, PressKind::row);
  press->setObjectName(key);
  press->setOnTap(std::move(onTap));
  return press;
}

QWidget* articleRow(const HelpArticle& a, const QString& language, std::function<void()> onTap, const QString& key,
                    bool withGlyph, QWidget* titleRun = nullptr, std::optional<QString> line = std::nullopt) {
  // A ready titleRun replaces the plain title; the search results use it to mark the match. The
  // row takes the widget over, so each call needs a new one.
  QWidget* title = titleRun ? titleRun : styled(a.titleOf(language), 500, 15, AppTheme::colors().inkText);
  return listRow(withGlyph ? std::optional(a.glyph) : std::nullopt, title, line, std::nullopt, std::move(onTap), key, 56);
}

// The page's column: capped at 900 and centred, scrolling, with the foot's room below.
QVBoxLayout* column(QWidget* host, const QString& key, QMargins margins) {
  // The returned layout sits on the widget that scrolledColumn gives, not on the host. Callers add
  // their content to this layout and hand the host on as the page.
  auto* col = new QVBoxLayout(ShellPages::scrolledColumn(host, key));
  col->setContentsMargins(withFoot(host, margins));
  col->setSpacing(0);
  PageCap::set(host, PageCap::kPhoneCap, true);
  return col;
}

// Takes the body pointer by reference, so the screen's own member ends up at the new widget. The
// owner must already have a layout.
void replaceBody(QWidget* owner, QWidget*& body, QWidget* next) {
  if (body) {
    owner->layout()->removeWidget(body);
    // Hiding takes the old body off the screen at once, while deleteLater keeps it alive until
    // control is back in the event loop. A rebuild can start from a handler inside that very body,
    // such as a retry button, and deleting it directly would pull the widget away under its
    // running code.
    body->hide();
    body->deleteLater();
  }
  body = new PageWidth(next);
  owner->layout()->addWidget(body);
}

AsyncView* indexView(QWidget* place, pobi::ProviderContainer& c) {
  // The retry handler keeps a bare pointer to the container, so the container has to outlive the
  // view. Invalidating the provider drops the failed result and makes the index load again.
  pobi::ProviderContainer* providers = &c;
  return new AsyncView([providers] { providers->invalidate(helpIndexProvider); }, &AppLocalizations::commonSomethingWentWrong,
                       4, AsyncLoadingShape::cards);
}

// An article to start with: its glyph at the top, its title at the bottom.
class HelpStartCard : public QWidget {
 public:
  HelpStartCard(const HelpArticle& a, const QString& language, std::function<void()> onTap) {
    // The size is fixed, so the title is held to two lines below; a longer one would not fit under
    // the glyph.
    setFixedSize(160, 88);
    auto* face = new QWidget;
    auto* v = new QVBoxLayout(face);
    v->setContentsMargins(14, 12, 14, 12);
    v->addWidget(new LumoIcon(a.glyph, 20, AppTheme::colors().accent), 0, Qt::AlignLeading);
    v->addStretch(1);
    auto* title = new StyledText(a.titleOf(language), [] { return AppType::style(600, 14, AppTheme::colors().inkText); });
    title->setMaxLines(2);
    v->addWidget(title);
    auto* press = new PressFeedback(face, PressKind::card);
    press->setBorderRadius(16);
    press->setObjectName(QStringLiteral("help-start-") + a.id);
    press->setOnTap(std::move(onTap));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(press);
    ShadowUnderlay::castSoft(press, 16, {{AppTheme::alpha(AppTheme::colors().shadeBrown, 0.06), {0, 3}, 12, 0}});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the middle of the 1 wide outline on pixel centres and keeps the
    // whole stroke inside the widget, where it is not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    fillRounded(p, r, 16, AppTheme::colors().surface);
    strokeRounded(p, r, 16, AppTheme::colors().hairline, 1);
  }
};

// The terms, the privacy policy and, for admins, the data processing agreement, each opening its
// document.
class HelpLegalCard : public QWidget {
 public:
  explicit HelpLegalCard(bool withDpa) {
    setObjectName(QStringLiteral("help-legal"));
    const AppLocalizations& t = uiTexts(this);
    QPointer<QWidget> self(this);
    // Makes a tap handler for one document. The screen is created inside the handler, so nothing
    // is built for a row that is not tapped, and the guard skips the push when the card no longer
    // exists.
    auto open = [self](PageTitle title, QString asset) {
      return [self, title, asset] {
        if (self) (void)pushDetail(self, new LegalDocScreen(title, asset), asset);
      };
    };
    std::vector<QWidget*> rows{
        new FrameRow({.title = t.helpTermsRow(), .trailing = chevron(),
                      .onTap = open(&AppLocalizations::helpTermsRow, QString::fromLatin1(kTermsAsset)), .key = QStringLiteral("help-terms")}),
        new FrameRow({.title = t.helpPrivacyRow(), .trailing = chevron(),
                      .onTap = open(&AppLocalizations::helpPrivacyRow, QString::fromLatin1(kPrivacyAsset)), .key = QStringLiteral("help-privacy")})};
    // The agreement's row comes last and only when asked for; the centre passes true just for a
    // profile with the admin role.
    if (withDpa)
      rows.push_back(new FrameRow({.title = t.legalDpaLink(), .trailing = chevron(),
                                   .onTap = open(&AppLocalizations::legalDpaLink, QString::fromLatin1(kDpaAsset)), .key = QStringLiteral("help-dpa")}));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new FrameListCard({.rows = rows}));
  }
};

// Two columns 12 apart on a wide window: the first takes the 1st, 3rd, 5th... the second the others.
QWidget* twoColumns(const std::vector<QWidget*>& items, int gap) {
  // The gap serves both between the columns and between the items of one column: 12 for the
  // category cards, 16 for the contact and legal pair. Filling by turns ignores height, so three
  // items give two on the first side and one on the second.
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(gap);
  QVBoxLayout* cols[2] = {new QVBoxLayout, new QVBoxLayout};
  for (int i = 0; i < 2; ++i) {
    cols[i]->setSpacing(gap);
    h->addLayout(cols[i], 1);
  }
  for (size_t i = 0; i < items.size(); ++i) cols[i % 2]->addWidget(items[i]);
  // The stretch takes up the spare room at the foot, so the shorter column keeps its items at the
  // top instead of spreading them.
  for (QVBoxLayout* c : cols) c->addStretch(1);
  return w;
}

// Leaves letters, digits and the listed marks as they are and encodes the rest as UTF-8 bytes.
// "Clock in & out" becomes "Clock%20in%20%26%20out"; a bare & would end the subject and start
// another field of the mail link.
QString percentEncoded(const QString& s) {
  return QString::fromLatin1(QUrl::toPercentEncoding(s, QByteArrayLiteral("-_.!~*'()")));
}

}  // namespace

QString helpSupportAddress() { return QStringLiteral(POBI_SUPPORT_EMAIL); }

// A part that is not given is left out altogether, and with neither of them the link has no
// question mark. A subject "Hi" alone gives the address followed by "?subject=Hi".
QUrl helpMailUrl(const std::optional<QString>& subject, const std::optional<QString>& body) {
  QStringList pairs;
  if (subject) pairs << QStringLiteral("subject=") + percentEncoded(*subject);
  if (body) pairs << QStringLiteral("body=") + percentEncoded(*body);
  QString url = QStringLiteral("mailto:") + helpSupportAddress();
  if (!pairs.isEmpty()) url += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
  // Strict mode takes the string as already encoded and does not try to mend it, which is why both
  // values pass through percentEncoded first.
  return QUrl(url, QUrl::StrictMode);
}

// ---- HelpRunText

HelpRunText::HelpRunText(QList<Run> runs, double size, int weight, QColor color, double height, QWidget* parent)
    : QWidget(parent), runs_(std::move(runs)), size_(size), height_(height), weight_(weight), color_(color) {
  // Layouts ask for heightForWidth only when the size policy says so. Without this flag a wrapped
  // text would get the height of the size hint, whatever its real width.
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  // The words are painted and not held by a label, so assistive tools can read them only through
  // this name.
  setAccessibleName(plainText());
}

// Joins the runs as given, without the thin spaces that layoutRuns puts around labels, so the
// accessible name holds just the words.
QString HelpRunText::plainText() const {
  QString s;
  for (const Run& r : runs_) s += r.text;
  return s;
}

namespace {

// Lays the runs out in `width`; answers the height.
double layoutRuns(QTextLayout& layout, const QList<HelpRunText::Run>& runs, double size, int weight, QColor color,
                  double height, double width, Qt::LayoutDirection dir) {
  // Measuring and painting both come through here, which keeps the height that heightForWidth
  // promises equal to what paintEvent draws. A change to fonts, padding or wrapping belongs in
  // this function and not in one of its callers.
  const TextStyle base = AppType::style(weight, size, color, height);
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const HelpRunText::Run& r : runs) {
    QString piece = r.text;
    // The thin spaces belong to the label's own piece, so its background reaches a little past the
    // word on both sides.
    if (r.kind == HelpRunText::Kind::label) piece = QStringLiteral("\u2009") + piece + QStringLiteral("\u2009");
    QTextCharFormat f;
    if (r.kind == HelpRunText::Kind::highlight) {
      f.setFont(fontFor(AppType::style(600, size), piece));
      f.setForeground(AppTheme::colors().accent);
    } else if (r.kind == HelpRunText::Kind::label) {
      f.setFont(fontFor(AppType::style(600, 13), piece));
      f.setForeground(AppTheme::colors().inkText);
      f.setBackground(AppTheme::colors().warmWell);
    }
    // The range starts at the length of the text gathered so far, so it must be noted before the
    // piece is appended. For "Tap " and the label "Save" the range starts at 4 and is 6 long, thin
    // spaces included, and the next run begins at 10. Plain runs need no range and take the font
    // of the layout.
    if (r.kind != HelpRunText::Kind::plain) formats.append({int(text.size()), int(piece.size()), f});
    text += piece;
  }
  layout.setText(text);
  // Picked once the text is complete, because fontFor is given the words that the font is for.
  layout.setFont(fontFor(base, text));
  layout.setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(dir);
  // The side is already worked out from dir, and AlignAbsolute marks it as a real left or right
  // instead of a leading or trailing edge.
  option.setAlignment((dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
  layout.setTextOption(option);
  const double lineHeight = size * height;
  double y = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
    y += lineHeight;
  }
  layout.endLayout();
  return y;
}

}  // namespace

int HelpRunText::heightForWidth(int width) const {
  QTextLayout layout;
  // Rounds up, so 67.5 asks for 68 and the last line is not cut off. The lower bound of 1 keeps a
  // zero or negative width out of the line layout.
  return int(std::ceil(layoutRuns(layout, runs_, size_, weight_, color_, height_, std::max(1, width), layoutDirection())));
}

// The 300 is only a starting wish; once the layout knows the real width it goes by heightForWidth.
QSize HelpRunText::sizeHint() const { return {300, heightForWidth(300)}; }

void HelpRunText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QTextLayout layout;
  layoutRuns(layout, runs_, size_, weight_, color_, height_, width(), layoutDirection());
  // Runs without a format of their own, the plain ones, are drawn with this pen; labels and
  // highlights bring their own colour.
  p.setPen(color_);
  layout.draw(&p, QPointF(0, 0));
}

// ---- blocks

namespace {

// Article text yields only plain and label runs. The highlight kind is added elsewhere, for the
// word before a tip and for the match in a search result.
QList<HelpRunText::Run> runsOf(const QList<HelpSpan>& spans) {
  QList<HelpRunText::Run> out;
  for (const HelpSpan& s : spans) {
    if (const auto* t = std::get_if<HelpText>(&s)) out.append({t->text, HelpRunText::Kind::plain});
    else if (const auto* l = std::get_if<HelpLabel>(&s)) out.append({l->text, HelpRunText::Kind::label});
  }
  return out;
}

// Draws the number as the article wrote it, not a running count, so a list that starts at 3 shows
// 3. It also forms the object name, as in "help-step-3".
class StepBadge : public QWidget {
 public:
  explicit StepBadge(qint64 number) : number_(QString::number(number)) {
    setFixedSize(24, 24);
    setObjectName(QStringLiteral("help-step-") + number_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().ink);
    p.drawEllipse(QRectF(rect()));
    drawText(p, QRectF(rect()), AppType::style(600, 13, AppTheme::colors().onInk), number_,
             {.align = Qt::AlignCenter, .maxLines = 1, .wrap = false});
  }

 private:
  QString number_;
};

// The parser has already cut the "> Tip: " marker, and the translated label takes its place. It
// goes in as the first run of the same text, so the tip's words follow it on the same line and
// wrap with it.
class TipCard : public QWidget {
 public:
  TipCard(const QList<HelpSpan>& spans, const QString& label) {
    setObjectName(QStringLiteral("help-tip"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    h->addWidget(new LumoIcon(LumoGlyph::bulbTip, 20, AppTheme::colors().accent), 0, Qt::AlignTop);
    QList<HelpRunText::Run> runs{{label + QLatin1Char(' '), HelpRunText::Kind::highlight}};
    runs.append(runsOf(spans));
    h->addWidget(new HelpRunText(runs, 14, 400, AppTheme::colors().inkText), 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, QRectF(rect()), 14, AppTheme::colors().warmWell);
  }
};

}  // namespace

// Goes over the blocks twice: steps and paragraphs first, in their order, then the tips. A tip
// written between step 1 and step 2 therefore appears below step 2 and whatever else follows.
HelpBlocksView::HelpBlocksView(const QList<HelpBlock>& blocks, const QString& tipLabel, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("help-blocks"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  for (const HelpBlock& b : blocks) {
    if (const auto* s = std::get_if<HelpStep>(&b)) {
      auto* row = new QHBoxLayout;
      row->setSpacing(12);
      row->addWidget(new StepBadge(s->number), 0, Qt::AlignTop);
      row->addWidget(new HelpRunText(runsOf(s->spans), 15, 400, AppTheme::colors().inkText), 1);
      v->addLayout(row);
    } else if (const auto* p = std::get_if<HelpParagraph>(&b)) {
      v->addWidget(new HelpRunText(runsOf(p->spans), 15, 400, AppTheme::colors().inkText));
    }
  }
  for (const HelpBlock& b : blocks)
    if (const auto* tip = std::get_if<HelpTip>(&b)) {
      v->addSpacing(8);
      v->addWidget(new TipCard(tip->spans, tipLabel));
    }
}

// ---- contact

std::function<QCoro::Task<bool>(QUrl)>& HelpStillNeedPanel::openMail() {
  // Handed out by reference, so the opener can be replaced by assigning to it; contact picks up
  // whichever is set at the time of the call. The default turns an exception into false, and a
  // failure then has just one form for the caller to deal with.
  static std::function<QCoro::Task<bool>(QUrl)> open = [](QUrl url) -> QCoro::Task<bool> {
    try {
      co_return pobi::Device::instance().links().open(url);
    } catch (...) {
      co_return false;
    }
  };
  return open;
}

QCoro::Task<void> HelpStillNeedPanel::contact(QWidget* context, std::optional<QString> subject, std::optional<QString> body) {
  // The widget can be destroyed while the mail program is being opened, so after the wait it is
  // reached only through this guard.
  QPointer<QWidget> self(context);
  auto opening = openMail()(helpMailUrl(subject, body));
  const bool opened = co_await std::move(opening);
  // When no mail program takes the link, the address itself is shown, so the person can still
  // write by hand. If the widget has gone in the meantime there is nowhere to show it and the call
  // ends quietly.
  if (!opened && self) AppFeedback::info(self, uiTexts(self).helpContactSupport(), helpSupportAddress());
}

HelpStillNeedPanel::HelpStillNeedPanel(std::optional<QString> subject, std::optional<QString> body, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("help-still-need"));
  const AppLocalizations& t = uiTexts(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(18, 16, 18, 16);
  v->setSpacing(6);
  v->addWidget(styled(t.helpStillNeed(), 600, 16, AppTheme::colors().inkText));
  v->addWidget(styled(t.helpStillNeedLine(), 400, 14, AppTheme::colors().muted));
  v->addSpacing(6);
  QPointer<QWidget> self(this);
  // The handler keeps its own copies of subject and body. They are fixed when the panel is built,
  // so a screen that learns more later has to build a new panel, as the article page does on each
  // render.
  auto* button = new InkPillButton({.glyph = LumoGlyph::mail,
                                    .label = t.helpContactSupport(),
                                    .onTap = [self, subject, body] { if (self) (void)contact(self, subject, body); },
                                    .height = 44,
                                    .light = true});
  button->setObjectName(QStringLiteral("help-contact"));
  v->addWidget(button, 0, Qt::AlignLeading);
}

void HelpStillNeedPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  fillRounded(p, QRectF(rect()), 18, AppTheme::colors().warmWell);
}

// ---- the centre

HelpCentreScreen::HelpCentreScreen(pobi::ProviderContainer& providers, QWidget* parent)
    : QWidget(parent), providers_(providers) {
  setObjectName(QStringLiteral("help-centre"));
  page_ = new QVBoxLayout(this);
  page_->setContentsMargins(0, 0, 0, 0);
  page_->setSpacing(0);
  search_ = new GlassSearchField({.hint = &AppLocalizations::helpSearchHint,
                                  .onChanged = [this](const QString& q) { setQuery(q); },
                                  .fieldKey = QStringLiteral("help-search-field"),
                                  .onPage = true});
  // The search field sits in the page's own layout, outside the body that render replaces. That
  // way the field with its cursor and focus survives the rebuild that each change of the query
  // sets off.
  auto* row = new QWidget;
  auto* rl = new QVBoxLayout(row);
  rl->setContentsMargins(20, 8, 20, 4);
  rl->addWidget(search_);
  // The search field stands at the head of the centre's column, as wide as the rows under it.
  PageCap::set(this, PageCap::kPhoneCap, true);
  page_->addWidget(new PageWidth(row));
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  // The first render is asked for only now, because render reads watch_ and the member has to be
  // set by then.
  watch_->rebuildNow();
}

// Keeps the query as typed. The trimming is left to the places that use it, so the words in the
// field and in query_ stay alike.
void HelpCentreScreen::setQuery(const QString& query) {
  query_ = query;
  watch_->rebuildNow();
}

void HelpCentreScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const QString language = languageOf(this);
  const std::optional<Profile> profile = profileNow(*watch_);
  const HelpRole role = helpRoleOf(profile);
  const bool admin = profile && profile->role() == AppRole::admin;
  const bool wide = pobi::Desktop::of(this);
  const auto index = watch_->watch(helpIndexProvider);
  pobi::ProviderContainer* c = &providers_;
  QPointer<HelpCentreScreen> self(this);
  auto* view = indexView(this, providers_);
  // The builder refers to render's locals, so it may only be used while render is still running.
  // Anything that lives longer, above all the tap handlers, has to take copies, as openArticle
  // does with self, c and id.
  view->setValue<HelpIndex>(index, [&](const HelpIndex& idx) -> QWidget* {
    auto* host = new QWidget;
    // Trims just as searchHelp does. A query of blanks alone thus shows the front page and does
    // not reach the search, whose empty answer would read as nothing found.
    const bool searching = !query_.trimmed().isEmpty();
    auto* col = column(host, searching ? QStringLiteral("help-search") : QStringLiteral("help-front"), QMargins(20, 8, 20, 36));
    const auto openArticle = [self, c](const QString& id) {
      return [self, c, id] { if (self) (void)openHelpArticle(self, *c, id); };
    };
    if (searching) {
      QHash<QString, QString> bodies;
      // Bodies are asked for only while searching, and only for articles this role can see. One
      // that is still loading or has failed is left out of the map; since it is watched, its
      // arrival renders the page again and may add hits.
      for (const HelpArticle& a : idx.articles) {
        if (!a.roles.contains(role)) continue;
        const auto body = watch_->watch(helpArticleBodyProvider(std::pair(a.id, language)));
        if (const QString* text = body.valueOrNull()) bodies.insert(a.id, *text);
      }
      const QList<HelpHit> hits = searchHelp(idx, bodies, language, query_, role);
      if (hits.isEmpty()) {
        auto* contactButton = new InkPillButton({.glyph = LumoGlyph::mail,
                                                 .label = t.helpContactSupport(),
                                                 .onTap = [self] { if (self) (void)HelpStillNeedPanel::contact(self); },
                                                 .height = 44,
                                                 .light = true});
        contactButton->setObjectName(QStringLiteral("help-contact"));
        auto* empty = new AppEmptyState(t.helpNoArticle(query_.trimmed()), t.helpTryAnother(), LumoGlyph::search, contactButton);
        empty->setObjectName(QStringLiteral("help-nothing-found"));
        col->addSpacing(88);
        col->addWidget(empty);
      } else {
        col->addWidget(styled(t.helpResults(hits.size()), 500, 13, AppTheme::colors().muted, QStringLiteral("help-results-count")));
        col->addSpacing(10);
        std::vector<QWidget*> rows;
        for (const HelpHit& hit : hits) {
          const QString title = hit.article.titleOf(language);
          QList<HelpRunText::Run> runs;
          // The offsets were measured in the lower-cased title, and lower-casing can change the
          // length of a text in some scripts, so they are held within the real title. For "Book
          // time off" and the query "time", 5 and 9 give "Book ", "time" and " off". A start of -1
          // means the match was not in the title, which is then shown plain.
          const int start = std::clamp(hit.start, -1, int(title.size()));
          if (start < 0) {
            runs = {{title, HelpRunText::Kind::plain}};
          } else {
            const int end = std::clamp(hit.end, start, int(title.size()));
            runs = {{title.left(start), HelpRunText::Kind::plain},
                    {title.mid(start, end - start), HelpRunText::Kind::highlight},
                    {title.mid(end), HelpRunText::Kind::plain}};
          }
          // The category's title becomes the second line of the row and tells where the article
          // belongs. If the index has no such category the row goes without it.
          const std::optional<HelpCategory> cat = idx.categoryOf(hit.article.category);
          rows.push_back(articleRow(hit.article, language, openArticle(hit.article.id),
                                    QStringLiteral("help-hit-") + hit.article.id, false,
                                    new HelpRunText(runs, 15, 500, AppTheme::colors().inkText),
                                    cat ? std::optional(cat->titleOf(language)) : std::nullopt));
        }
        col->addWidget(new FrameListCard({.rows = rows}));
      }
      col->addStretch(1);
      return host;
    }
    col->addWidget(eyebrow(t.helpStartHere(), 18));
    auto* starts = new QWidget;
    starts->setObjectName(QStringLiteral("help-start-row"));
    const QList<HelpArticle> startHere = idx.startHere(role);
    if (wide) {
      auto* grid = new QGridLayout(starts);
      grid->setContentsMargins(0, 0, 0, 0);
      grid->setSpacing(10);
      // Four cards to a row: the card with index 5 lands in row 1, column 1.
      for (int i = 0; i < startHere.size(); ++i)
        grid->addWidget(new HelpStartCard(startHere[i], language, openArticle(startHere[i].id)), i / 4, i % 4, Qt::AlignLeading);
      // Column 4 holds no card and takes all the spare width, which keeps the four real columns
      // together at the leading side.
      grid->setColumnStretch(4, 1);
      col->addWidget(starts);
    } else {
      auto* strip = new QWidget;
      auto* sh = new QHBoxLayout(strip);
      sh->setContentsMargins(0, 0, 0, 4);
      sh->setSpacing(10);
      for (const HelpArticle& a : startHere) sh->addWidget(new HelpStartCard(a, language, openArticle(a.id)));
      // Scrolls sideways with its edges fading where more cards lie, in either direction.
      auto* scroller = new ChipStrip(strip);
      auto* sl = new QVBoxLayout(starts);
      sl->setContentsMargins(0, 0, 0, 0);
      sl->addWidget(scroller);
      col->addWidget(starts);
    }
    col->addWidget(eyebrow(t.helpBrowse(), 26));
    std::vector<QWidget*> cards;
    for (const HelpCategory& cat : idx.categoriesFor(role)) {
      // Counts what this role would find on the category page, not everything in the index, so the
      // number agrees with the list behind the row.
      const std::optional<QString> count =
          wide ? std::optional(t.helpArticlesCount(idx.inCategory(cat.id, role).size())) : std::nullopt;
      QPointer<HelpCentreScreen> me(self);
      // Every category gets a card of its own with a single row. The handler copies cat, because
      // the index it comes from is only lent to the builder.
      auto* card = new FrameListCard(
          {.rows = {listRow(cat.glyph, styled(cat.titleOf(language), 600, 16, AppTheme::colors().inkText), cat.lineOf(language),
                            count, [me, c, cat] { if (me) (void)openHelpCategory(me, *c, cat); },
                            QStringLiteral("help-cat-row-") + cat.id, 72, true)}});
      card->setObjectName(QStringLiteral("help-cat-") + cat.id);
      cards.push_back(card);
    }
    if (wide) {
      col->addWidget(twoColumns(cards, 12));
    } else {
      for (size_t i = 0; i < cards.size(); ++i) {
        if (i) col->addSpacing(10);
        col->addWidget(cards[i]);
      }
    }
    col->addSpacing(24);
    auto* panel = new HelpStillNeedPanel(std::nullopt, std::nullopt);
    if (wide) {
      col->addWidget(twoColumns({panel, new HelpLegalCard(admin)}, 16));
    } else {
      col->addWidget(panel);
      col->addSpacing(16);
      col->addWidget(new HelpLegalCard(admin));
    }
    col->addStretch(1);
    return host;
  });
  // Like replaceBody, but the new body goes in with a stretch of 1 and so takes the height that
  // the search row above leaves free.
  if (body_) {
    page_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = new PageWidth(view);
  page_->addWidget(body_, 1);
}

// ---- a category

HelpCategoryScreen::HelpCategoryScreen(pobi::ProviderContainer& providers, QString categoryId, QWidget* parent)
    : QWidget(parent), providers_(providers), categoryId_(std::move(categoryId)) {
  // The screen keeps just the id and looks the category up on every render, so a reloaded index or
  // another language shows without opening the page again.
  setObjectName(QStringLiteral("help-category-screen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void HelpCategoryScreen::render() {
  const QString language = languageOf(this);
  const HelpRole role = helpRoleOf(profileNow(*watch_));
  const auto index = watch_->watch(helpIndexProvider);
  pobi::ProviderContainer* c = &providers_;
  QPointer<HelpCategoryScreen> self(this);
  auto* view = indexView(this, providers_);
  view->setValue<HelpIndex>(index, [&](const HelpIndex& idx) -> QWidget* {
    auto* host = new QWidget;
    auto* col = column(host, QStringLiteral("help-category"), QMargins(20, 8, 20, 36));
    const std::optional<HelpCategory> cat = idx.categoryOf(categoryId_);
    const QList<HelpArticle> articles = idx.inCategory(categoryId_, role);
    // The list below goes by the id alone, so a category missing from the index only leaves this
    // line empty.
    col->addWidget(styled(cat ? cat->lineOf(language) : QString(), 400, 14, AppTheme::colors().muted));
    col->addSpacing(14);
    const auto row = [&](const HelpArticle& a) {
      return articleRow(a, language, [self, c, id = a.id] { if (self) (void)openHelpArticle(self, *c, id); },
                        QStringLiteral("help-article-") + a.id, true);
    };
    // Without groups the articles make one card in index order. With no articles at all the card
    // is left out, so no empty frame appears.
    if (!cat || cat->groups.isEmpty()) {
      std::vector<QWidget*> rows;
      for (const HelpArticle& a : articles) rows.push_back(row(a));
      if (!rows.empty()) col->addWidget(new FrameListCard({.rows = rows}));
    } else {
      for (const HelpGroup& g : cat->groups) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("help-group-") + g.id);
        auto* bl = new QVBoxLayout(block);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(eyebrow(g.titleOf(language), 10));
        std::vector<QWidget*> rows;
        // Groups follow the order of the category, and articles keep the index order within each.
        // An article appears under the group whose id it names; an unset group equals no id.
        for (const HelpArticle& a : articles)
          if (a.group == g.id) rows.push_back(row(a));
        if (!rows.empty()) bl->addWidget(new FrameListCard({.rows = rows}));
        col->addWidget(block);
      }
    }
    col->addSpacing(24);
    col->addWidget(new HelpStillNeedPanel(std::nullopt, std::nullopt));
    col->addStretch(1);
    return host;
  });
  // Runs after the view is complete, so the old body stays in place while the new one is being
  // built.
  replaceBody(this, body_, view);
}

// ---- an article

HelpArticleScreen::HelpArticleScreen(pobi::ProviderContainer& providers, QString articleId, QWidget* parent)
    : QWidget(parent), providers_(providers), articleId_(std::move(articleId)) {
  setObjectName(QStringLiteral("help-article-screen"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

void HelpArticleScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  const QString language = languageOf(this);
  const std::optional<Profile> profile = profileNow(*watch_);
  const HelpRole role = helpRoleOf(profile);
  const bool wide = pobi::Desktop::of(this);
  const auto index = watch_->watch(helpIndexProvider);
  pobi::ProviderContainer* c = &providers_;
  QPointer<HelpArticleScreen> self(this);
  auto* view = indexView(this, providers_);
  view->setValue<HelpIndex>(index, [&](const HelpIndex& idx) -> QWidget* {
    const std::optional<HelpArticle> article = idx.byId(articleId_);
    if (!article) {
      auto* empty = new AppEmptyState(t.helpNoArticle(articleId_), t.helpTryAnother(), LumoGlyph::search);
      empty->setObjectName(QStringLiteral("help-no-article"));
      return empty;
    }
    // One key serves both the watch and the retry below, so trying again reloads just this
    // article's text in this language and leaves the index alone.
    const std::pair key(articleId_, language);
    const auto body = watch_->watch(helpArticleBodyProvider(key));
    // The mail names the organisation and the build once both are known.
    std::optional<QString> mailBody;
    const auto memberships = watch_->watch(myMembershipsProvider);
    const auto build = watch_->watch(currentBuildProvider);
    // Until then mailBody stays unset and the mail link carries only a subject. The three are
    // watched, so a late arrival renders the page again with a panel that has the full text. The
    // name is taken from the membership whose organisation matches the profile's.
    if (profile && memberships.valueOrNull() && build.valueOrNull())
      for (const OrgMembership& m : *memberships.valueOrNull())
        if (m.orgId == profile->orgId()) {
          mailBody = t.helpMailBody(m.name, QString::number(*build.valueOrNull()));
          break;
        }

    // The heading, the body view, the related card and the panel are made before the page is laid
    // out, because the wide and the narrow arrangement place the same widgets.
    auto* heading = new QWidget;
    auto* hv = new QVBoxLayout(heading);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(0);
    const std::optional<HelpCategory> cat = idx.categoryOf(article->category);
    hv->addWidget(eyebrow(cat ? cat->titleOf(language) : QString(), 0));
    hv->addWidget(styled(article->titleOf(language), 600, 24, AppTheme::colors().inkText, QStringLiteral("help-article-title")));
    hv->addSpacing(6);
    hv->addWidget(styled(article->lineOf(language), 400, 15, AppTheme::colors().muted));

    QWidget* bodyView = nullptr;
    // A text at hand is shown before any error is looked at; with neither of the two the body
    // counts as still loading. Only this part waits, and the heading is there from the index at
    // once.
    if (const QString* text = body.valueOrNull()) {
      bodyView = new HelpBlocksView(parseHelpBody(*text), t.helpTip());
    } else if (body.hasError()) {
      bodyView = new AppErrorState(t.commonSomethingWentWrong(), [c, key] { c->invalidate(helpArticleBodyProvider(key)); },
                                   body.error());
    } else {
      auto* loading = new SkeletonRows(4);
      loading->setObjectName(QStringLiteral("help-article-loading"));
      bodyView = loading;
    }

    const QList<HelpArticle> related = idx.relatedOf(*article, role);
    // Stays null when no related article is left for this role, and both arrangements then drop
    // the eyebrow above it as well.
    QWidget* relatedCard = nullptr;
    if (!related.isEmpty()) {
      std::vector<QWidget*> rows;
      for (const HelpArticle& r : related)
        rows.push_back(articleRow(r, language, [self, c, id = r.id] { if (self) (void)openHelpArticle(self, *c, id); },
                                  QStringLiteral("help-related-") + r.id, true));
      relatedCard = new FrameListCard({.rows = rows});
      relatedCard->setObjectName(QStringLiteral("help-related"));
    }
    // The subject is the article's title in the language of the page, so the mail tells which
    // article was being read.
    auto* panel = new HelpStillNeedPanel(article->titleOf(language), mailBody);

    auto* host = new QWidget;
    auto* col = column(host, QStringLiteral("help-article"), QMargins(20, 8, 20, 36));
    if (wide) {
      auto* row = new QHBoxLayout;
      row->setSpacing(40);
      auto* main = new QVBoxLayout;
      main->addWidget(heading);
      main->addSpacing(24);
      main->addWidget(bodyView);
      main->addStretch(1);
      row->addLayout(main, 1);
      auto* side = new QWidget;
      // Only the side column has a fixed width; the article beside it takes the rest. Top
      // alignment keeps the side column level with the heading however long the article is.
      side->setFixedWidth(300);
      auto* sv = new QVBoxLayout(side);
      sv->setContentsMargins(0, 0, 0, 0);
      if (relatedCard) {
        sv->addWidget(eyebrow(t.helpRelated(), 14));
        sv->addWidget(relatedCard);
        sv->addSpacing(16);
      }
      sv->addWidget(panel);
      sv->addStretch(1);
      row->addWidget(side, 0, Qt::AlignTop);
      col->addLayout(row);
    } else {
      col->addWidget(heading);
      col->addSpacing(22);
      col->addWidget(bodyView);
      if (relatedCard) {
        col->addWidget(eyebrow(t.helpRelated(), 26));
        col->addWidget(relatedCard);
      }
      col->addSpacing(24);
      col->addWidget(panel);
    }
    col->addStretch(1);
    return host;
  });
  replaceBody(this, body_, view);
}

// The id comes by value because a coroutine may outlive the caller's variable. QCoro tasks start
// running when called, so handlers that drop the task still get the page; awaiting it waits for
// the push to finish. The container is not copied and has to outlive the screen.
QCoro::Task<void> openHelpArticle(QWidget* context, pobi::ProviderContainer& providers, QString articleId) {
  auto pushing = pushPage(context, new HelpArticleScreen(providers, articleId), &AppLocalizations::helpTitle);
  co_await std::move(pushing);
}

QCoro::Task<void> openHelpCategory(QWidget* context, pobi::ProviderContainer& providers, HelpCategory category) {
  // The title is a function of the localisations, so it can be worked out anew for another
  // language. It holds its own copy of the category for that, while the screen is given just the
  // id.
  auto pushing = pushPage(context, new HelpCategoryScreen(providers, category.id),
                          [category](const AppLocalizations& t) { return category.titleOf(languageOf(t)); });
  co_await std::move(pushing);
}

}  // namespace app

namespace app {
namespace {

// The profile's help row opens the centre as a page.
const bool kHelpEntry = (AccountParts::instance().help = [](QWidget* from) {
  // The hook is set while the program's static objects are initialised, without a call from
  // elsewhere; the comma expression then leaves true as the constant's value. The container is
  // looked up from the tapped widget at tap time, as none is at hand when the hook is set.
  pobi::ProviderContainer& providers = ProvidersOf::providers(from);
  (void)pushPage(from, new HelpCentreScreen(providers), &AppLocalizations::helpTitle);
}, true);

}  // namespace
}  // namespace app
