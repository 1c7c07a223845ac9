#pragma once
// The composer in which an admin or a manager posts an announcement, and the strip that counts a
// form's problems.
#include "app/core/auth/audience.h"
#include "app/core/domain/announcements/data/announcement_models.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

class AppLocalizations;

// The audience a choice of members is posted as: everyone, the office or the admins when the choice
// is exactly that group of the members now (tried in that order), else the chosen people.
[[nodiscard]] AnnouncementAudience audienceOfChoice(const QStringList& chosen, const std::vector<Profile>& members);
// The audience row's value: the group's name with its count, else "Selected people" with it.
[[nodiscard]] QString choiceLabel(const AppLocalizations& t, const QStringList& chosen,
                                  const std::vector<Profile>& members);

class FormProblemsBanner : public QWidget {
  Q_OBJECT
 public:
  FormProblemsBanner(const QString& message, std::function<void()> onTap, QWidget* parent = nullptr);
};

// True after a post, false from the close button, none when dismissed otherwise.
QCoro::Task<std::optional<bool>> showAnnouncementSheet(QWidget* context);

}  // namespace app
