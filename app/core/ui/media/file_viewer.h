#pragma once
// A document behind a signed link shown inside the app in the viewer frame, with a save action:
// PDF pages and pictures here; any other kind is handed to the system to open.
#include "app/core/ui/media/media_viewer.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace app {

enum class FileViewKind { pdf, picture, elsewhere };
// How a file shows: by its MIME type, else by its name's extension.
[[nodiscard]] FileViewKind fileViewKindOf(const QString& fileName, const QString& mimeType);

// True once the viewer has closed, or whether the system opened a file the app cannot show.
QCoro::Task<bool> showFileViewer(QWidget* context, QString fileName, std::optional<QString> mimeType, QString url);

class FileViewerScreen : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, shown, failed, cannotShow };
  FileViewerScreen(QString url, QString fileName, QString mimeType, QWidget* parent = nullptr);
  ~FileViewerScreen() override;

  [[nodiscard]] State state() const { return state_; }
  [[nodiscard]] MediaViewerShell* shell() const { return shell_; }
  [[nodiscard]] QString saveMimeType() const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  QCoro::Task<void> open();
  QCoro::Task<void> download(QWidget* button);
  void showState();

  QString url_;
  QString fileName_;
  QString mimeType_;
  State state_ = State::loading;
  bool downloading_ = false;
  std::optional<QByteArray> bytes_;
  MediaViewerShell* shell_;
  QWidget* body_;
  QWidget* view_ = nullptr;
  QWidget* ring_;
  ViewerWords* error_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
