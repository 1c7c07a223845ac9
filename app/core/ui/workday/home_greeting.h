#pragma once
// The top of the home screens: the organisation's date and "Good morning, Ana".
#include <QDateTime>
#include <QWidget>

namespace app {

class AppLocalizations;

// Morning before 12, afternoon to 17:59, evening from 18, by the hour the instant shows in `zone`.
[[nodiscard]] QString greetingWord(const AppLocalizations& texts, const QDateTime& instant, const QString& zone);

class HomeGreeting : public QWidget {
  Q_OBJECT
 public:
  HomeGreeting(const QString& name, const QString& zone, QWidget* orgLine = nullptr, QWidget* parent = nullptr);
};

}  // namespace app
