#pragma once
// One guide, of a flat or of the organisation: its page of text, its files and links, and for the
// organisation guide the flats that have one. Admins edit; everyone else reads.
#include "app/core/domain/assistant/data/assistant_models.h"
#include "app/core/ui/shell/split_page.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace pobi {
class ProviderContainer;
class WatchScope;
}  // namespace pobi

namespace app {

class AppLocalizations;
class GlassPlainField;
class GlassSearchField;
class InkPillButton;
class StyledText;

inline constexpr qint64 kGuideDocumentLimit = 10'485'760;
inline constexpr qint64 kGuideMediaLimit = 26'214'400;
inline constexpr int kGuideTitleLimit = 120;

struct GuideArgs {
  std::optional<QString> flatId;  // none: the organisation guide
  QString title;                  // the flat's name (the organisation guide's is in the words shown)
  bool readOnly = false;
  bool showRecords = false;
  // The view-only line instead of the usual one, in the words shown.
  std::function<QString(const AppLocalizations&)> note;
};

// The link to store: trimmed, "https://" put in front of a text without a scheme; none for another
// scheme, white space inside, a host without a dot or one that starts or ends with one, or a text
// over 2,000 characters.
[[nodiscard]] std::optional<QString> normaliseGuideLink(const QString& text);
// The host of a link, or the whole link when it has none.
[[nodiscard]] QString guideLinkHost(const QString& url);
// A document's content type by its extension, any case; none for another kind.
[[nodiscard]] std::optional<QString> guideDocumentMime(const QString& fileName);
// A photo's or video's content type by its extension; others by kind.
[[nodiscard]] QString guideMediaMime(const QString& fileName, bool video);
[[nodiscard]] inline bool guideMediaTooBig(qint64 bytes) { return bytes > kGuideMediaLimit; }
// Added rows first, then loaded rows not among them, without the removed ones.
[[nodiscard]] QList<GuideFile> shownGuideFiles(const QList<GuideFile>& added, const QList<GuideFile>& loaded,
                                               const QSet<QString>& removed);
[[nodiscard]] QList<GuideLink> shownGuideLinks(const QList<GuideLink>& added, const QList<GuideLink>& loaded,
                                               const QSet<QString>& removed);
// "Page", the files and the links a flat's guide holds, joined by " · ".
[[nodiscard]] QString guideFlatLine(const AppLocalizations& t, const GuideFlat& flat);

class GuideScreen : public QWidget, public PushedPageActions {
  Q_OBJECT
 public:
  GuideScreen(pobi::ProviderContainer& providers, GuideArgs args, QWidget* parent = nullptr);
  std::vector<QWidget*> titleActions() override;

  [[nodiscard]] bool canEdit() const { return canEdit_; }
  [[nodiscard]] bool dirty() const { return dirty_; }
  [[nodiscard]] QString bodyText() const;
  QCoro::Task<void> save();
  QCoro::Task<void> addLink();
  QCoro::Task<void> deleteLink(GuideLink link);
  QCoro::Task<void> deleteFile(GuideFile file);
  QCoro::Task<void> editTitle(GuideFile file);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  void say();
  QWidget* filesCard(const AppLocalizations& t);
  QWidget* flatsList(const AppLocalizations& t);
  void setDirty(bool dirty);
  void refreshSave();
  void flatsChanged();
  [[nodiscard]] std::optional<QString> titleOf(const GuideFile& file) const;
  QCoro::Task<std::optional<QString>> askTitle(QString confirmLabel, QString initial);
  QCoro::Task<void> add();
  QCoro::Task<void> addFile();
  QCoro::Task<void> addMedia();
  QCoro::Task<void> open(GuideFile file);
  void openLink(const GuideLink& link);

  pobi::ProviderContainer& providers_;
  GuideArgs args_;
  pobi::WatchScope* watch_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  StyledText* note_ = nullptr;
  StyledText* propertiesTitle_ = nullptr;
  QWidget* pageState_ = nullptr;
  GlassPlainField* bodyField_ = nullptr;
  QPlainTextEdit* bodyEdit_ = nullptr;
  QWidget* filesHost_ = nullptr;
  QWidget* flatsHost_ = nullptr;
  GlassSearchField* search_ = nullptr;
  QPointer<InkPillButton> savePill_;
  bool canEdit_ = false;
  bool seeded_ = false;
  bool filling_ = false;
  bool dirty_ = false;
  bool saving_ = false;
  bool busy_ = false;
  QList<GuideFile> addedFiles_;
  QSet<QString> removedFileIds_;
  QList<GuideLink> addedLinks_;
  QSet<QString> removedLinkIds_;
  QHash<QString, std::optional<QString>> titles_;
  QString query_;
};

// Pushes the guide as a page; done when it is closed.
QCoro::Task<void> openGuide(QWidget* context, pobi::ProviderContainer& providers, GuideArgs args);

}  // namespace app
