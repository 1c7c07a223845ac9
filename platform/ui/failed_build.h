#pragma once
// What stands in for a view whose building threw. The app installs its own at start-up; without
// one, the failure goes on to whoever asked for the build.

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

namespace pobi {

using FailedBuildView = std::function<QWidget*(std::exception_ptr failure, const QString& library)>;
void setFailedBuildView(FailedBuildView view);
[[nodiscard]] bool hasFailedBuildView();
// The installed view for the failure; nullptr when none is installed.
[[nodiscard]] QWidget* failedBuildView(std::exception_ptr failure, const QString& library);

// Lays the failure's view over `owner`, filling it as it resizes; one per owner, so a view that
// fails on every rebuild is reported once.
void coverWithFailedBuild(QWidget* owner, std::exception_ptr failure, const QString& library);

} // namespace pobi
