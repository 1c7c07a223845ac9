/*
 * Builds the guide page: an editable text, its files and links and, in the guide that belongs to
 * no single flat, a searchable list of flats. The constructor lays out fixed hosts once; render()
 * then refills them from the watched providers, while the text field stays in place so that typing
 * survives a rebuild. Additions, removals and new titles are kept in local lists laid over the
 * loaded data, so rows change without waiting for a reload. The coroutines check a QPointer after
 * a wait before they touch the screen, and invalidate providers so that other views reload.
 */
#include "app/features/assistant/ui/guide/guide_screen.h"

#include "app/core/auth/auth_providers.h"
#include "app/core/data/fresh_link.h"
#include "app/core/domain/assistant/data/assistant_providers.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/media/media_thumbs.h"
#include "app/core/platform/file_pick.h"
#include "app/core/support/crash_reporting.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/app_type.h"
#include "app/core/ui/behaviour/new_words.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/feedback/app_states.h"
#include "app/core/ui/feedback/patient_busy.h"
#include "app/core/ui/forms/frame_list.h"
#include "app/core/ui/forms/glass_pickers.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/lumo_icon.h"
#include "app/core/ui/media/file_viewer.h"
#include "app/core/ui/media/open_media.h"
#include "app/core/ui/media/video_viewer.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/shell_pages.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/i18n/ui_texts.h"
#include "app/core/util/search_match.h"
#include "app/features/assistant/ui/assistant_links.h"
#include "app/l10n/app_localizations.h"
#include "platform/backend/backend_client.h"
#include "platform/ui/watch_scope.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

namespace {

// Joins the parts of a file's second line, of a flat's summary, and of the page title in
// openGuide().
const QString kDot = QStringLiteral(" \u00B7 ");

StyledText* muted(const QString& s, const QString& key = {}) {
  auto* w = new StyledText(s, [] { return AppType::style(500, 14, AppTheme::colors().muted); });
  if (!key.isEmpty()) w->setObjectName(key);
  return w;
}

// A round button in a row's trailing area: the glyph, with its label as the tooltip.
class RowDisc : public QWidget {
 public:
  RowDisc(const QString& key, const QString& label, LumoGlyph glyph, std::function<void()> onTap)
      : glyph_(glyph), onTap_(std::move(onTap)) {
    setObjectName(key);
    setToolTip(label);
    setAccessibleName(label);
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::colors().warmWell);
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    LumoIcon::paint(p, rect(), glyph_, AppTheme::colors().softInk, 19);
  }
  // Qt sends the release to the widget that took the press, even when the pointer has left it. The
  // bounds check therefore lets the user call a tap off by dragging away before letting go.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  LumoGlyph glyph_;
  std::function<void()> onTap_;
};

// The add control: a dashed rounded frame around a plus (a busy mark while an upload runs) and a label.
class DashedAdd : public QWidget {
 public:
  // The busy state is fixed when the control is made. filesCard() makes a new one in each rebuild,
  // so a change of the screen's busy_ shows only after watch_->rebuildNow().
  DashedAdd(const QString& label, bool busy, std::function<void()> onTap) : label_(label), busy_(busy), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("guide-add-file"));
    setAccessibleName(label);
    setFixedHeight(56);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setEnabled(!busy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addStretch(1);
    if (busy) row->addWidget(new PatientBusy({.spinnerSize = 18, .showWords = false}), 0, Qt::AlignVCenter);
    else row->addWidget(new LumoIcon(LumoGlyph::plus, 20, AppTheme::colors().deepBrass), 0, Qt::AlignVCenter);
    row->addWidget(new StyledText(label, [] { return AppType::style(600, 15, AppTheme::colors().deepBrass); }), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppTheme::alpha(AppTheme::colors().deepBrass, 0.45), 1);
    // Dash lengths are counted in pen widths. With a pen of 1 this gives 4 pixels drawn and 4 left
    // open; a thicker pen would stretch both.
    pen.setDashPattern({4, 4});
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!busy_ && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QString label_;
  bool busy_;
  std::function<void()> onTap_;
};

// A section heading. The title key becomes an object name, which is how the constructor finds the
// label of the flats section again and keeps it for say(). Empty keys leave the parts unnamed.
QWidget* header(LumoGlyph glyph, const QString& text, const QString& glyphKey, const QString& titleKey = {}) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(4, 4, 4, 0);
  h->setSpacing(8);
  auto* icon = new LumoIcon(glyph, 18, AppTheme::colors().deepBrass);
  if (!glyphKey.isEmpty()) icon->setObjectName(glyphKey);
  h->addWidget(icon);
  auto* label = new StyledText(text, [] { return AppType::style(700, 15, AppTheme::colors().inkText); });
  if (!titleKey.isEmpty()) label->setObjectName(titleKey);
  h->addWidget(label, 1);
  return w;
}

// Takes what follows the last dot, in lower case: "Plan.v2.PDF" gives "pdf", and a name without a
// dot gives an empty string.
QString lowerExtension(const QString& name) { return QFileInfo(name).suffix().toLower(); }

}  // namespace

std::optional<QString> normaliseGuideLink(const QString& text) {
  QString link = text.trimmed();
  if (link.isEmpty()) return std::nullopt;
  for (const QChar c : link)
    if (c.isSpace()) return std::nullopt;
  if (!link.contains(QStringLiteral("://"))) {
    // Mail and phone links and the like have a colon but no "://".
    if (link.contains(QLatin1Char(':'))) return std::nullopt;
    link = QStringLiteral("https://") + link;
  }
  const QUrl url(link, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString host = url.host();
  // The host must have a dot inside it, not at either end. The length is checked after the scheme
  // was added, so those 8 characters count towards the 2000.
  if (url.scheme().toLower() != QLatin1String("https") || !host.contains(QLatin1Char('.')) ||
      host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.')) || link.size() > 2000)
    return std::nullopt;
  return link;
}

QString guideLinkHost(const QString& url) {
  const QUrl parsed(url);
  const QString host = parsed.isValid() ? parsed.host() : QString();
  return host.isEmpty() ? url : host;
}

// Doubles as the test for which documents are accepted: addFile() stops when this gives none, and
// later dereferences the result for the same name without checking again. A type added here must
// also be added to the endings that addFile() gives the picker.
std::optional<QString> guideDocumentMime(const QString& fileName) {
  const QString ext = lowerExtension(fileName);
  if (ext == QLatin1String("pdf")) return QStringLiteral("application/pdf");
  if (ext == QLatin1String("docx"))
    return QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  if (ext == QLatin1String("xlsx"))
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  return std::nullopt;
}

// A known ending wins over the video flag; the flag decides only for the rest. "clip.mov" gives
// video/quicktime either way, and "clip" without an ending gives video/mp4 with the flag and
// image/jpeg without it.
QString guideMediaMime(const QString& fileName, bool video) {
  const QString ext = lowerExtension(fileName);
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
  if (ext == QLatin1String("png")) return QStringLiteral("image/png");
  if (ext == QLatin1String("mp4")) return QStringLiteral("video/mp4");
  if (ext == QLatin1String("mov")) return QStringLiteral("video/quicktime");
  return video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg");
}

// Lays the local changes over the loaded list. Added files come first and replace a loaded file
// with the same id, so an upload is not shown twice once the reload contains it, and a removed id
// is dropped from both. With added [B], loaded [A, B, C] and removed {A}, the result is [B, C].
QList<GuideFile> shownGuideFiles(const QList<GuideFile>& added, const QList<GuideFile>& loaded,
                                 const QSet<QString>& removed) {
  QSet<QString> addedIds;
  for (const GuideFile& f : added) addedIds.insert(f.id);
  QList<GuideFile> out;
  for (const GuideFile& f : added)
    if (!removed.contains(f.id)) out << f;
  for (const GuideFile& f : loaded)
    if (!addedIds.contains(f.id) && !removed.contains(f.id)) out << f;
  return out;
}

// The same merge for links. It matches on ids, so addLink() has to put the stored link in place of
// its local one before the reload arrives; with the local id still there, the link would appear
// twice.
QList<GuideLink> shownGuideLinks(const QList<GuideLink>& added, const QList<GuideLink>& loaded,
                                 const QSet<QString>& removed) {
  QSet<QString> addedIds;
  for (const GuideLink& l : added) addedIds.insert(l.id);
  QList<GuideLink> out;
  for (const GuideLink& l : added)
    if (!removed.contains(l.id)) out << l;
  for (const GuideLink& l : loaded)
    if (!addedIds.contains(l.id) && !removed.contains(l.id)) out << l;
  return out;
}

// Parts that do not apply are left out, so a flat with a page, no files and 2 links gets two
// parts. A flat with nothing gives an empty string, which flatsList() turns into no second line.
QString guideFlatLine(const AppLocalizations& t, const GuideFlat& flat) {
  QStringList parts;
  if (flat.hasPage) parts << t.guidePropertyPage();
  if (flat.files > 0) parts << t.guidePropertyFiles(flat.files);
  if (flat.links > 0) parts << t.guidePropertyLinks(flat.links);
  return parts.join(kDot);
}

GuideScreen::GuideScreen(pobi::ProviderContainer& providers, GuideArgs args, QWidget* parent)
    : QWidget(parent), providers_(providers), args_(std::move(args)) {
  setObjectName(QStringLiteral("guide-screen"));
  const ProfileValue profile = providers_.read(profileProvider).valueOr(ProfileValue{});
  // Decided once, from the profile known at this moment; a profile that has not loaded counts as
  // no right to edit. It controls the save pill, whether the text can be typed in, and the edit,
  // remove and add controls in filesCard().
  canEdit_ = !args_.readOnly && profile && profile->role() == AppRole::admin;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* host = new QWidget;
  auto* column = ShellPages::scrolledColumn(host, QStringLiteral("guide-scroll"));
  column_ = new QVBoxLayout(column);
  column_->setContentsMargins(withFoot(this, QMargins(20, 8, 20, 28)));
  column_->setSpacing(12);
  outer->addWidget(new PageWidth(host));

  if (args_.readOnly) {
    // Made empty on purpose: say() fills it at the end of the constructor and again when the
    // language changes.
    note_ = muted(QString(), QStringLiteral("guide-read-only-note"));
    column_->addWidget(note_);
  }
  const bool office = profile && (profile->role() == AppRole::admin || profile->role() == AppRole::manager);
  // The records row belongs only to the guide without a flat, and only when the caller asked for
  // it. Managers get it as well as admins, although editing is kept to admins.
  if (args_.showRecords && !args_.flatId && office) {
    QPointer<GuideScreen> me(this);
    column_->addWidget(new RemadeInNewWords([me]() -> QWidget* {
      const AppLocalizations& words = uiTexts(me);
      return new FrameListCard(
          {.rows = {new FrameRow({.title = words.guideFlatRecords(),
                                  .line = words.guideFlatRecordsLine(),
                                  .leading = new FrameGlyphWell(LumoGlyph::historyClock),
                                  .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                                  .onTap = [me] { if (me && flatRecordsOpener()) (void)flatRecordsOpener()(me, me->providers_); },
                                  .key = QStringLiteral("guide-flat-records")})}});
    }));
  }

  // The hosts are empty widgets with a fixed place in the column, and render() replaces what is in
  // them. The text field stands between them as a widget of its own, because making it again would
  // lose the typed text and the cursor.
  pageState_ = new QWidget;
  new QVBoxLayout(pageState_);
  pageState_->layout()->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(pageState_);

  QPointer<GuideScreen> self(this);
  bodyField_ = new GlassPlainField({.hint = &AppLocalizations::guideTextHint,
                                    .fieldKey = QStringLiteral("guide-body"),
                                    .lines = 6,
                                    .onChanged = [self](const QString&) {
                                      // filling_ tells the page's own text, set by render(), apart
                                      // from typing, so loading the page does not switch the save
                                      // on. Once dirty_ is true, further keystrokes have nothing
                                      // to change.
                                      if (self && !self->filling_ && !self->dirty_) self->setDirty(true);
                                    },
                                    .maxLength = 20000});
  // The inner editor is looked up by its type and may be null, which is why bodyText() and
  // render() check it before use.
  bodyEdit_ = bodyField_->findChild<QPlainTextEdit*>();
  if (bodyEdit_) {
    bodyEdit_->setReadOnly(!canEdit_);
    bodyEdit_->setMinimumHeight(6 * 22);
    bodyEdit_->setMaximumHeight(30 * 22);
  }
  // Stays hidden until render() has the page's text to put in it.
  bodyField_->hide();
  column_->addWidget(bodyField_);

  filesHost_ = new QWidget;
  new QVBoxLayout(filesHost_);
  filesHost_->layout()->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(filesHost_);

  // With a flat given, this section is not made and its pointers stay unset. render() and say()
  // test flatsHost_ and propertiesTitle_ for that reason.
  if (!args_.flatId) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("guide-properties"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 8, 0, 0);
    v->setSpacing(10);
    QWidget* head = header(LumoGlyph::houseOutline, QString(), {}, QStringLiteral("guide-properties-title"));
    propertiesTitle_ = head->findChild<StyledText*>(QStringLiteral("guide-properties-title"));
    v->addWidget(head);
    search_ = new GlassSearchField({.hint = &AppLocalizations::guidePropertiesSearch,
                                    .onChanged = [self](const QString& q) {
                                      if (!self) return;
                                      // The search field sits outside flatsHost_, so the rebuild
                                      // that filters the list leaves the field, its text and its
                                      // focus alone.
                                      self->query_ = q;
                                      self->watch_->rebuildNow();
                                    },
                                    .fieldKey = QStringLiteral("guide-properties-search"),
                                    .onPage = true});
    v->addWidget(search_);
    flatsHost_ = new QWidget;
    new QVBoxLayout(flatsHost_);
    flatsHost_->layout()->setContentsMargins(0, 0, 0, 0);
    v->addWidget(flatsHost_);
    column_->addWidget(card);
  }
  column_->addStretch(1);
  say();

  // Comes last because render() fills the hosts made above. The first run is a separate call,
  // since render() itself needs watch_ to be set.
  watch_ = new pobi::WatchScope(this, providers_, [this] { render(); });
  watch_->rebuildNow();
}

// The words made once with the page, said again in a new language.
void GuideScreen::say() {
  const AppLocalizations& t = uiTexts(this);
  // The caller's note is a function of the texts and not a ready string, so it too can be said
  // again in another language.
  if (note_) note_->setText(args_.note ? args_.note(t) : t.guideReadOnlyNote());
  if (propertiesTitle_) propertiesTitle_->setText(t.guidePropertiesTitle());
  if (savePill_) savePill_->setLabel(t.commonSave());
}

void GuideScreen::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) say();
}

// Makes the save pill for an editor and nothing for a reader. The pointer is kept so that say()
// and refreshSave() can reach the pill later; both check it, as it does not exist before this
// call. refreshSave() then gives the new pill its tap and busy state.
std::vector<QWidget*> GuideScreen::titleActions() {
  if (!canEdit_) return {};
  const AppLocalizations& t = uiTexts(this);
  auto* pill = new InkPillButton({.glyph = LumoGlyph::tick, .label = t.commonSave(), .height = 40, .light = true,
                                  .tone = AppTheme::colors().deepBrass});
  pill->setObjectName(QStringLiteral("guide-save"));
  savePill_ = pill;
  refreshSave();
  return {pill};
}

QString GuideScreen::bodyText() const { return bodyEdit_ ? bodyEdit_->toPlainText() : QString(); }

void GuideScreen::setDirty(bool dirty) {
  dirty_ = dirty;
  refreshSave();
}

// Brings the pill in line with dirty_ and saving_, so it has to run after either changes. The tap
// is an empty function while there is nothing to save or a save is running.
void GuideScreen::refreshSave() {
  if (!savePill_) return;
  QPointer<GuideScreen> self(this);
  savePill_->setOnTap(dirty_ && !saving_ ? std::function<void()>([self] { if (self) (void)self->save(); })
                                         : std::function<void()>());
  savePill_->setBusy(saving_);
}

// Only a flat's own guide counts in the list of flats, so a change in the general guide needs no
// reload of it. This reads a member: a coroutine that may have outlived the screen has to check
// its QPointer first, or invalidate the provider directly as save() does.
void GuideScreen::flatsChanged() {
  if (args_.flatId) providers_.invalidate(guideFlatsProvider);
}

// An entry in titles_ wins even when it holds no title: that means the title was cleared on this
// screen. Without an entry the loaded note applies. For a file whose note is "Boiler", an empty
// entry gives no title, and no entry gives "Boiler".
std::optional<QString> GuideScreen::titleOf(const GuideFile& file) const {
  const auto it = titles_.constFind(file.id);
  return it != titles_.constEnd() ? *it : file.note;
}

// Runs at each rebuild. Until the page has loaded once, it shows only an error or a busy mark and
// returns early, so the files, links and flats are not watched before then. After that it refills
// the files and the flats from the current data and the local changes.
void GuideScreen::render() {
  const AppLocalizations& t = uiTexts(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  const auto page = watch_->watch(guidePageProvider(flat));

  // The page's first load stands in for the whole guide; a reload keeps what is shown.
  auto* stateLayout = pageState_->layout();
  // Deleting a layout item does not delete its widget, so both are handled. deleteLater() waits
  // for the event loop, so a widget whose own callback led to this rebuild is not destroyed while
  // that callback still runs.
  while (QLayoutItem* item = stateLayout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // The text is taken from the provider just once. A later reload, such as the one after a save,
  // must not overwrite what the user has typed since. A page that does not exist yet loads as an
  // empty text.
  if (!seeded_ && page.hasValue()) {
    seeded_ = true;
    filling_ = true;
    if (bodyEdit_) bodyEdit_->setPlainText(page.value() ? page.value()->body : QString());
    filling_ = false;
  }
  if (!seeded_) {
    // Retrying invalidates the page's provider; the watch at the top of this method then runs the
    // build again.
    if (page.hasError()) {
      stateLayout->addWidget(new AppErrorState(t.guideLoadFailed(), [c, flat] { c->invalidate(guidePageProvider(flat)); },
                                               page.error()));
    } else {
      auto* busy = new QWidget;
      auto* h = new QHBoxLayout(busy);
      h->addStretch(1);
      h->addWidget(new PatientBusy({.spinnerSize = 18, .showWords = false}));
      h->addStretch(1);
      stateLayout->addWidget(busy);
    }
    bodyField_->hide();
    filesHost_->hide();
    // The parent is the whole section, so its title and search field go out of sight along with
    // the list.
    if (flatsHost_) flatsHost_->parentWidget()->hide();
    return;
  }
  bodyField_->show();
  filesHost_->show();

  auto* filesLayout = filesHost_->layout();
  while (QLayoutItem* item = filesLayout->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  filesLayout->addWidget(filesCard(t));

  if (flatsHost_) {
    flatsHost_->parentWidget()->show();
    auto* flatsLayout = flatsHost_->layout();
    while (QLayoutItem* item = flatsLayout->takeAt(0)) {
      if (item->widget()) item->widget()->deleteLater();
      delete item;
    }
    flatsLayout->addWidget(flatsList(t));
  }
}

// Builds the files, the links and, for an editor, the add control. The three local stores are
// applied here: added items and removed ids through the merge functions, changed titles through
// titleOf(). Each change to them must therefore be followed by a rebuild to be seen.
QWidget* GuideScreen::filesCard(const AppLocalizations& t) {
  const std::optional<QString> flat = args_.flatId;
  const auto files = watch_->watch(guideFilesProvider(flat));
  const auto links = watch_->watch(guideLinksProvider(flat));
  QPointer<GuideScreen> self(this);

  auto* card = new QWidget;
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(header(LumoGlyph::fileDoc, t.guideFiles(), QStringLiteral("guide-files-glyph")));

  const QList<GuideFile> shownFiles =
      shownGuideFiles(addedFiles_, files.valueOr(QList<GuideFile>{}), removedFileIds_);
  // The grey blocks appear only when there is nothing at all to show. During a reload, or while a
  // fresh upload is already in the list, the rows stay.
  if (shownFiles.isEmpty() && files.isLoading()) {
    auto* placeholder = new QWidget;
    auto* pv = new QVBoxLayout(placeholder);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(8);
    for (int i = 0; i < 2; ++i) {
      auto* block = new QWidget;
      block->setFixedHeight(56);
      block->setAutoFillBackground(true);
      QPalette pal = block->palette();
      pal.setColor(QPalette::Window, AppTheme::colors().skeleton);
      block->setPalette(pal);
      pv->addWidget(block);
    }
    v->addWidget(placeholder);
  }
  std::vector<QWidget*> fileRows;
  for (const GuideFile& f : shownFiles) {
    const std::optional<QString> title = titleOf(f);
    QStringList second;
    // The file's name moves to the second line only when a title takes the first. A file "b12.pdf"
    // titled "Boiler" shows "Boiler" above the name and the state; without a title, "b12.pdf"
    // stands above the state alone.
    if (title) second << f.name;
    // A status that is neither ready nor unreadable reads as pending.
    second << (f.status == GuideFileStatus::ready        ? t.guideFileReady()
               : f.status == GuideFileStatus::unreadable ? t.guideFileUnreadable()
                                                         : t.guideFilePending());
    auto* line = new StyledText(second.join(kDot), [unreadable = f.status == GuideFileStatus::unreadable] {
      return AppType::style(500, 13, unreadable ? AppTheme::colors().danger : AppTheme::colors().muted);
    });
    line->setObjectName(QStringLiteral("guide-file-line-") + f.name);
    const LumoGlyph glyph = f.mime.startsWith(QLatin1String("image/"))   ? LumoGlyph::image
                            : f.mime.startsWith(QLatin1String("video/")) ? LumoGlyph::play
                                                                         : LumoGlyph::fileDoc;
    QWidget* leading = new LumoIcon(glyph, 20, AppTheme::colors().deepBrass);
    if (f.mime.startsWith(QLatin1String("image/"))) {
      const QString path = f.storagePath;
      leading = new MediaThumb({.storagePath = path,
                                .linkProvider = guideFileUrlProvider(path),
                                .container = &providers_,
                                .width = 44,
                                .cornerRadius = 10});
    }
    QWidget* trailing = nullptr;
    if (canEdit_) {
      trailing = new QWidget;
      auto* th = new QHBoxLayout(trailing);
      th->setContentsMargins(0, 0, 0, 0);
      th->setSpacing(6);
      th->addWidget(new RowDisc(QStringLiteral("guide-file-edit-") + f.name, t.guideFileTitleEdit(), LumoGlyph::pencil,
                                [self, f] { if (self) (void)self->editTitle(f); }));
      th->addWidget(new RowDisc(QStringLiteral("guide-file-delete-") + f.name, t.commonRemove(), LumoGlyph::trashBin,
                                [self, f] { if (self) (void)self->deleteFile(f); }));
    }
    fileRows.push_back(new FrameRow({.title = title.value_or(f.name),
                                     .lineView = line,
                                     .leading = leading,
                                     .trailing = trailing,
                                     .onTap = [self, f] { if (self) (void)self->open(f); },
                                     .key = QStringLiteral("guide-file-") + f.name}));
  }
  if (!fileRows.empty()) v->addWidget(new FrameListCard({.rows = fileRows}));

  const QList<GuideLink> shownLinks =
      shownGuideLinks(addedLinks_, links.valueOr(QList<GuideLink>{}), removedLinkIds_);
  if (!shownLinks.isEmpty()) {
    v->addWidget(header(LumoGlyph::globe, t.guideLinks(), {}, QStringLiteral("guide-links-title")));
    std::vector<QWidget*> linkRows;
    for (const GuideLink& l : shownLinks) {
      const QString host = guideLinkHost(l.url);
      QWidget* trailing = nullptr;
      if (canEdit_)
        trailing = new RowDisc(QStringLiteral("guide-link-delete-") + l.url, t.commonRemove(), LumoGlyph::trashBin,
                               [self, l] { if (self) (void)self->deleteLink(l); });
      // The host is the second line under a title, or the title itself when the link has none, and
      // it is not shown twice.
      linkRows.push_back(new FrameRow({.title = l.title.value_or(host),
                                       .line = l.title ? std::optional<QString>(host) : std::nullopt,
                                       .leading = new LumoIcon(LumoGlyph::globe, 20, AppTheme::colors().deepBrass),
                                       .trailing = trailing,
                                       .onTap = [self, l] { if (self) self->openLink(l); },
                                       .key = QStringLiteral("guide-link-") + l.url}));
    }
    v->addWidget(new FrameListCard({.rows = linkRows}));
  }
  // busy_ is set while a file or media upload runs, which locks this control until the upload
  // ends.
  if (canEdit_)
    v->addWidget(new DashedAdd(t.guideAddAnything(), busy_, [self] { if (self) (void)self->add(); }));
  return card;
}

// Chooses between five views: an error with a retry, the loading blocks, a note that there are no
// flats, a note that none match the search, or the rows. Having a value is tested first, so a list
// that is already there stays when a reload fails or is still running.
QWidget* GuideScreen::flatsList(const AppLocalizations& t) {
  pobi::ProviderContainer* c = &providers_;
  const auto flats = watch_->watch(guideFlatsProvider);
  QPointer<GuideScreen> self(this);
  if (!flats.hasValue()) {
    if (flats.hasError())
      return new AppErrorState(t.guideLoadFailed(), [c] { c->invalidate(guideFlatsProvider); }, flats.error());
    auto* placeholder = new QWidget;
    auto* pv = new QVBoxLayout(placeholder);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(8);
    for (int i = 0; i < 2; ++i) {
      auto* block = new SkeletonCard(56);
      block->setObjectName(QStringLiteral("guide-properties-loading"));
      pv->addWidget(block);
    }
    return placeholder;
  }
  if (flats.value().isEmpty()) return muted(t.guidePropertiesEmpty(), QStringLiteral("guide-properties-empty"));
  std::vector<QWidget*> rows;
  for (const GuideFlat& f : flats.value()) {
    // Filtered here on the loaded list, so typing in the search does not ask the server again.
    if (!searchMatches(query_, {f.name})) continue;
    const QString line = guideFlatLine(t, f);
    rows.push_back(new FrameRow({.title = f.name,
                                 .line = line.isEmpty() ? std::nullopt : std::optional<QString>(line),
                                 .leading = new LumoIcon(LumoGlyph::flat, 20, AppTheme::colors().deepBrass),
                                 .trailing = new LumoIcon(LumoGlyph::chevronNext, 16, AppTheme::colors().faint),
                                 .onTap = [self, f] {
                                   if (!self) return;
                                   (void)openGuide(self, self->providers_,
                                                   GuideArgs{.flatId = f.flatId, .title = f.name, .readOnly = true});
                                 },
                                 .key = QStringLiteral("guide-flat-") + f.flatId}));
  }
  if (rows.empty()) return muted(t.guidePropertiesNoMatch(), QStringLiteral("guide-properties-no-match"));
  return new FrameListCard({.rows = rows});
}

// Saves the text with its outer blanks trimmed. Does nothing without a profile or while another
// save runs. A failure leaves dirty_ set, so the pill takes taps again and the user can retry.
QCoro::Task<void> GuideScreen::save() {
  const ProfileValue profile = providers_.read(profileProvider).valueOr(ProfileValue{});
  if (!profile || saving_) co_return;
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  saving_ = true;
  refreshSave();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  bool saved = false;
  try {
    auto saving = repo.saveGuidePage(bodyText().trimmed(), flat, profile->orgId(), profile->id());
    co_await std::move(saving);
    saved = true;
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide page save"), std::current_exception());
  }
  if (saved) {
    // Done before the check for the screen and through locals only, so a page closed during the
    // save still has its provider, and the list of flats, reloaded.
    c->invalidate(guidePageProvider(flat));
    if (flat) c->invalidate(guideFlatsProvider);
  }
  if (!self) co_return;
  const AppLocalizations& t = uiTexts(self);
  if (saved) {
    self->dirty_ = false;
    AppFeedback::success(self, t.guideSaved());
  } else {
    AppFeedback::error(self, t.guideSaveFailed());
  }
  self->saving_ = false;
  self->refreshSave();
}

// Asks for a file's title. Callers treat no answer as a cancelled step and stop, while an empty
// answer means to go on without a title. The message is copied into the validator, which runs
// later, while the user types or confirms.
QCoro::Task<std::optional<QString>> GuideScreen::askTitle(QString confirmLabel, QString initial) {
  const AppLocalizations& t = uiTexts(this);
  const QString tooLong = t.guideFileTitleTooLong();
  auto asking = showSheetPrompt(this, {.title = t.guideFileTitleAsk(),
                                       .body = t.guideFileTitleBody(),
                                       .label = t.guideFileTitleHint(),
                                       .initial = initial,
                                       .capitalization = Capitalization::sentences,
                                       .fieldKey = QStringLiteral("guide-file-title"),
                                       .validate = [tooLong](const QString& s) -> std::optional<QString> {
                                         // Counts code points, not QChars. An emoji outside the
                                         // basic plane takes two QChars in a QString but counts as
                                         // one here, so the limit is the same for any script.
                                         if (s.toUcs4().size() > kGuideTitleLimit) return tooLong;
                                         return std::nullopt;
                                       },
                                       .confirmLabel = confirmLabel});
  co_return co_await std::move(asking);
}

QCoro::Task<void> GuideScreen::add() {
  QPointer<GuideScreen> self(this);
  const AppLocalizations& t = uiTexts(this);
  std::vector<SheetMenuEntry<QString>> entries;
  entries.push_back({.value = QStringLiteral("media"), .label = t.guideAddPhotoVideo(), .glyph = LumoGlyph::camera,
                     .key = QStringLiteral("guide-add-media")});
  entries.push_back({.value = QStringLiteral("document"), .label = t.guideAddDocument(), .glyph = LumoGlyph::fileDoc,
                     .key = QStringLiteral("guide-add-document")});
  entries.push_back({.value = QStringLiteral("link"), .label = t.guideAddLink(), .glyph = LumoGlyph::globe,
                     .key = QStringLiteral("guide-add-link")});
  auto asking = showSheetMenu<QString>(this, std::move(entries), t.guideAddAnything());
  const std::optional<QString> chosen = co_await std::move(asking);
  if (!chosen || !self) co_return;
  if (*chosen == QLatin1String("media")) {
    auto adding = self->addMedia();
    co_await std::move(adding);
  } else if (*chosen == QLatin1String("document")) {
    auto adding = self->addFile();
    co_await std::move(adding);
  } else {
    // The link is the only choice left: the menu offers three values, and the first two are
    // handled above.
    auto adding = self->addLink();
    co_await std::move(adding);
  }
}

// Asks for the address, then for a title, and adds the link. The row appears before the server has
// answered: a local entry stands in for it, and is replaced by the stored link or taken out when
// the request fails. Cancelling either prompt adds nothing.
QCoro::Task<void> GuideScreen::addLink() {
  const ProfileValue profile = providers_.read(profileProvider).valueOr(ProfileValue{});
  if (!profile) co_return;
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  const AppLocalizations& t = uiTexts(this);
  const QString invalid = t.guideLinkInvalid();
  auto askingLink = showSheetPrompt(this, {.title = t.guideLinkAsk(),
                                           .label = t.guideLinkHint(),
                                           .keyboardType = KeyboardKind::url,
                                           .fieldKey = QStringLiteral("guide-link-url"),
                                           .validate = [invalid](const QString& s) -> std::optional<QString> {
                                             if (!normaliseGuideLink(s)) return invalid;
                                             return std::nullopt;
                                           },
                                           .confirmLabel = t.commonSave()});
  const std::optional<QString> typed = co_await std::move(askingLink);
  if (!typed || !self) co_return;
  // The prompt returns the text as typed; the validator only tested it. It is therefore turned
  // into its full form again here, and this is the form that gets shown and stored.
  const std::optional<QString> url = normaliseGuideLink(*typed);
  if (!url) co_return;
  const QString tooLong = t.guideFileTitleTooLong();
  auto askingTitle = showSheetPrompt(self, {.title = t.guideAddLink(),
                                            .body = t.guideFileTitleBody(),
                                            .label = t.guideFileTitleHint(),
                                            .capitalization = Capitalization::sentences,
                                            .fieldKey = QStringLiteral("guide-link-title"),
                                            .validate = [tooLong](const QString& s) -> std::optional<QString> {
                                              if (s.toUcs4().size() > kGuideTitleLimit) return tooLong;
                                              return std::nullopt;
                                            },
                                            .confirmLabel = t.commonSave()});
  const std::optional<QString> title = co_await std::move(askingTitle);
  if (!title || !self) co_return;
  // Shown at once; the stored row takes its place.
  const QString localId = QStringLiteral("local-") + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
  // The "local-" prefix marks an id that no server gave out. A title left empty becomes none, so
  // that the row falls back to the host.
  self->addedLinks_.prepend(GuideLink{localId, *url, title->isEmpty() ? std::nullopt : std::optional<QString>(*title)});
  self->watch_->rebuildNow();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  std::optional<GuideLink> stored;
  try {
    auto adding = repo.addGuideLink(flat, profile->orgId(), *title, *url);
    stored = co_await std::move(adding);
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide link add"), std::current_exception());
    AppHaptics::failure();
  }
  if (!self) co_return;
  // Looked up by id and not by position, since another link put at the front during the wait would
  // have moved this one. Taking over the stored id matters for what follows: the merge with the
  // reloaded list and a later deletion both go by it.
  for (qsizetype i = 0; i < self->addedLinks_.size(); ++i) {
    if (self->addedLinks_[i].id != localId) continue;
    if (stored) self->addedLinks_[i] = *stored;
    else self->addedLinks_.removeAt(i);
    break;
  }
  if (stored) {
    c->invalidate(guideLinksProvider(flat));
    self->flatsChanged();
  } else {
    AppFeedback::error(self, uiTexts(self).guideUploadFailed());
  }
  self->watch_->rebuildNow();
}

// Picks a document, checks it, asks for a title and uploads it. The type and size are checked
// before the title is asked, so nobody types a title for a file that will be refused. Unlike a
// link, the file gets its row only after the upload, and busy_ covers the wait.
QCoro::Task<void> GuideScreen::addFile() {
  const ProfileValue profile = providers_.read(profileProvider).valueOr(ProfileValue{});
  if (!profile) co_return;
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  std::optional<pobi::PickedFile> picked;
  QByteArray bytes;
  try {
    auto picking = pickOneFile(pobi::FilePicker::Kind::custom,
                               {QStringLiteral("pdf"), QStringLiteral("docx"), QStringLiteral("xlsx")});
    picked = co_await std::move(picking);
    if (picked && self) {
      if (!guideDocumentMime(picked->name)) co_return;
      const QFileInfo info(picked->path);
      // The size on disk is checked first, to refuse a large file without reading it.
      if (info.size() > kGuideDocumentLimit) {
        AppFeedback::error(self, uiTexts(self).guideFileTooBig());
        co_return;
      }
      QFile file(picked->path);
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("guide pick: cannot read the file");
      // Reads at most one byte past the limit. That bounds the memory used, and the extra byte
      // makes the check after the try block notice a file that grew after its size was taken.
      bytes = file.read(kGuideDocumentLimit + 1);
    }
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide pick"), std::current_exception());
    if (self) AppFeedback::error(self, uiTexts(self).guideUploadFailed());
    co_return;
  }
  if (!picked || !self) co_return;
  if (bytes.size() > kGuideDocumentLimit) {
    AppFeedback::error(self, uiTexts(self).guideFileTooBig());
    co_return;
  }
  auto asking = self->askTitle(uiTexts(self).guideAddFile(), QString());
  const std::optional<QString> title = co_await std::move(asking);
  if (!title || !self) co_return;
  self->busy_ = true;
  self->watch_->rebuildNow();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  std::optional<GuideFile> uploaded;
  try {
    auto uploading = repo.uploadGuideFile(bytes, flat, *guideDocumentMime(picked->name), picked->name, *title,
                                          profile->orgId());
    uploaded = co_await std::move(uploading);
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide upload"), std::current_exception());
  }
  // These refreshes use locals only, so they also happen when the screen was closed during the
  // upload. The row and the messages below need the screen and come after the check.
  if (uploaded) {
    c->invalidate(guideFilesProvider(flat));
    if (flat) c->invalidate(guideFlatsProvider);
  }
  if (!self) co_return;
  if (uploaded) self->addedFiles_.prepend(*uploaded);
  else AppFeedback::error(self, uiTexts(self).guideUploadFailed());
  self->busy_ = false;
  self->watch_->rebuildNow();
}

// Uploads one or more photos and videos. Items over the limit are dropped with one message and the
// rest go on. A title is asked only when a single item is left: of 2 picked with 1 too big, the
// other gets the question, while 3 good ones are uploaded without titles.
QCoro::Task<void> GuideScreen::addMedia() {
  const ProfileValue profile = providers_.read(profileProvider).valueOr(ProfileValue{});
  if (!profile) co_return;
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  auto picking = showAddPhotosSheet(this, {.allowVideo = true});
  const QList<PickedPhoto> picked = co_await std::move(picking);
  if (picked.isEmpty() || !self) co_return;
  QList<PickedPhoto> kept;
  for (const PickedPhoto& p : picked)
    if (!guideMediaTooBig(p.bytes.size())) kept << p;
  if (kept.size() < picked.size()) AppFeedback::error(self, uiTexts(self).guideMediaTooBig());
  if (kept.isEmpty()) co_return;
  std::optional<QString> title;
  if (kept.size() == 1) {
    auto asking = self->askTitle(uiTexts(self).commonSave(), QString());
    title = co_await std::move(asking);
    if (!title || !self) co_return;
  }
  self->busy_ = true;
  self->watch_->rebuildNow();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  bool failed = false;
  // One at a time keeps the order and each row shows as it lands.
  for (const PickedPhoto& p : kept) {
    // Each upload has its own try, so a failure does not stop the ones after it. The loop also
    // runs on when the screen is closed; only the new row is skipped then.
    try {
      auto uploading = repo.uploadGuideMedia(p.bytes, flat, p.mimeType.value_or(guideMediaMime(p.name, p.isVideo)),
                                             p.name, title, profile->orgId());
      const GuideFile file = co_await std::move(uploading);
      if (self) {
        self->addedFiles_.prepend(file);
        self->watch_->rebuildNow();
      }
    } catch (...) {
      CrashReporting::report(QStringLiteral("guide media upload"), std::current_exception());
      failed = true;
    }
  }
  if (!self) co_return;
  c->invalidate(guideFilesProvider(flat));
  self->flatsChanged();
  // One message for the whole batch, however many uploads failed.
  if (failed) {
    AppHaptics::failure();
    AppFeedback::error(self, uiTexts(self).guideUploadFailed());
  }
  self->busy_ = false;
  self->watch_->rebuildNow();
}

// Opens a file by its type. Images and videos go to their own viewers, with a getter that can
// fetch a link when one is needed. Other files get a signed link that is valid for 300 seconds,
// and are opened only if the screen is still there once it arrives.
QCoro::Task<void> GuideScreen::open(GuideFile file) {
  QPointer<GuideScreen> self(this);
  const bool image = file.mime.startsWith(QLatin1String("image/"));
  if (image || file.mime.startsWith(QLatin1String("video/"))) {
    const FreshLinkGetter link = freshLinkFrom(providers_, guideFileUrlProvider(file.storagePath));
    if (image) {
      auto showing = showPhotoViewer(this, file.name, link, file.storagePath, titleOf(file));
      co_await std::move(showing);
    } else {
      auto showing = showVideoViewer(this, titleOf(file), file.name, link);
      co_await std::move(showing);
    }
    co_return;
  }
  try {
    pobi::BackendClient* client = providers_.read(supabaseClientProvider);
    const pobi::StorageFileApi bucket = client->storage().from(QStringLiteral("guide"));
    auto signing = bucket.createSignedUrl(file.storagePath, 300);
    const QString url = co_await std::move(signing);
    if (!self) co_return;
    auto showing = showFileViewer(self, file.name, file.mime, url);
    (void)co_await std::move(showing);
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide file open"), std::current_exception());
  }
}

void GuideScreen::openLink(const GuideLink& link) {
  const QUrl url(link.url, QUrl::TolerantMode);
  // Checked again here because the rows also hold links loaded from the server, which did not pass
  // through normaliseGuideLink() on this screen. Without it the system would be asked to open
  // whatever scheme the link has. QUrl gives the scheme in lower case, so "HTTPS" passes.
  if (!url.isValid() || url.scheme() != QLatin1String("https")) return;
  if (!QDesktopServices::openUrl(url))
    CrashReporting::report(QStringLiteral("guide link open"),
                           std::make_exception_ptr(std::runtime_error("the system did not open the link")));
}

// Hides the row as soon as the user confirms, then deletes the link. After a success the id stays
// in removedLinkIds_, so the old list cannot show the link again during the reload. After a
// failure the id is taken out and the rebuild brings the row back.
QCoro::Task<void> GuideScreen::deleteLink(GuideLink link) {
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.guideLinkRemoveConfirm(),
                                        .message = link.title ? *link.title + QLatin1Char('\n') + link.url : link.url,
                                        .confirmLabel = t.commonRemove(),
                                        .cancelLabel = t.commonCancel(),
                                        .danger = true,
                                        .glyph = LumoGlyph::trashBin});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  self->removedLinkIds_.insert(link.id);
  self->watch_->rebuildNow();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  bool removed = false;
  try {
    auto removing = repo.deleteGuideLink(link.id);
    co_await std::move(removing);
    removed = true;
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide link delete"), std::current_exception());
    AppHaptics::failure();
  }
  if (!self) co_return;
  if (removed) {
    c->invalidate(guideLinksProvider(flat));
    self->flatsChanged();
  } else {
    self->removedLinkIds_.remove(link.id);
    AppFeedback::error(self, uiTexts(self).guideUploadFailed());
    self->watch_->rebuildNow();
  }
}

// Works like deleteLink(): the row is hidden first and returns if the deletion fails. The
// repository gets the whole file here and not just its id.
QCoro::Task<void> GuideScreen::deleteFile(GuideFile file) {
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  const AppLocalizations& t = uiTexts(this);
  auto asking = showSheetConfirm(this, {.title = t.guideDeleteConfirm(),
                                        .message = t.guideDeleteBody(),
                                        .confirmLabel = t.commonRemove(),
                                        .danger = true,
                                        .glyph = LumoGlyph::trashBin});
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  self->removedFileIds_.insert(file.id);
  self->watch_->rebuildNow();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  bool removed = false;
  try {
    auto removing = repo.deleteGuideFile(file);
    co_await std::move(removing);
    removed = true;
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide file delete"), std::current_exception());
  }
  // The files are reloaded after a failure too, so the list again shows what the server really
  // holds. It comes before the check for the screen and uses locals only.
  c->invalidate(guideFilesProvider(flat));
  if (!self) co_return;
  if (removed) {
    self->flatsChanged();
  } else {
    self->removedFileIds_.remove(file.id);
    AppFeedback::error(self, uiTexts(self).guideUploadFailed());
    self->watch_->rebuildNow();
  }
}

// Changes a file's title, showing the new one before it is stored. An answer that equals the
// present title ends here without a request. After a success the entry in titles_ stays and goes
// on winning over the loaded note.
QCoro::Task<void> GuideScreen::editTitle(GuideFile file) {
  QPointer<GuideScreen> self(this);
  pobi::ProviderContainer* c = &providers_;
  const std::optional<QString> flat = args_.flatId;
  const std::optional<QString> current = titleOf(file);
  auto asking = askTitle(uiTexts(this).commonSave(), current.value_or(QString()));
  const std::optional<QString> answer = co_await std::move(asking);
  if (!answer || !self) co_return;
  // Blanks are no title: the row shows the file's name, as the stored row will.
  const std::optional<QString> next = answer->trimmed().isEmpty() ? std::nullopt : std::optional<QString>(*answer);
  if (next == current) co_return;
  // Both values are needed to undo the change. value() gives an empty title for a missing entry as
  // well, so oldEntry alone could not tell "no entry" from "title cleared here". If a note
  // "Boiler" without an entry is cleared and the save fails, the entry is removed and "Boiler"
  // shows again; putting back an empty entry would hide it.
  const bool hadEntry = self->titles_.contains(file.id);
  const std::optional<QString> oldEntry = self->titles_.value(file.id);
  self->titles_.insert(file.id, next);
  self->watch_->rebuildNow();
  const AssistantRepository repo = providers_.read(assistantRepositoryProvider);
  bool saved = false;
  try {
    auto saving = repo.setGuideFileNote(file.id, next);
    co_await std::move(saving);
    saved = true;
  } catch (...) {
    CrashReporting::report(QStringLiteral("guide file title"), std::current_exception());
    AppHaptics::failure();
  }
  if (!self) co_return;
  if (saved) {
    c->invalidate(guideFilesProvider(flat));
    self->flatsChanged();
    co_return;
  }
  if (hadEntry) self->titles_.insert(file.id, oldEntry);
  else self->titles_.remove(file.id);
  AppFeedback::error(self, uiTexts(self).guideFileTitleFailed());
  self->watch_->rebuildNow();
}

QCoro::Task<void> openGuide(QWidget* context, pobi::ProviderContainer& providers, GuideArgs args) {
  PageTitle title = &AppLocalizations::guideOrgTitle;
  // Takes its own copy of the name, for two reasons: args is moved into the screen on the next
  // line, and the title function is called with the texts of a language, later than this. A flat
  // "Studio 4" gives the guide title, the dot and "Studio 4"; without a flat the general title is
  // used.
  if (args.flatId) title = [name = args.title](const AppLocalizations& t) { return t.guideTitle() + kDot + name; };
  auto* screen = new GuideScreen(providers, std::move(args));
  auto pushing = pushPage(context, screen, title);
  co_await std::move(pushing);
}

}  // namespace app
