/*
 * Turns a member's request into a PDF file. sharePayrollPdf has the export made and passes its
 * bytes and name to the routine that payrollShareProvider holds, which is sharePdfOnDesktop by
 * default. That routine writes the PDF into the cache folder first and then has it saved where the
 * member can reach it. Both are coroutines that hold the view in a QPointer, since it can be
 * destroyed while they wait.
 */
#include "app/core/widgets/timesheets/payroll_share_out.h"

#include "app/core/i18n/ui_texts.h"
#include "app/core/media/safe_file_name.h"
#include "app/core/media/share_out.h"
#include "app/core/platform/save_on_device.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/glyphs/brand_marks.h"
#include "platform/device/device.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QWidget>

namespace app::payroll_share {

QByteArray wordmarkPng() {
  if (QFile::exists(kWordmark)) return pdfAsset(kWordmark);
  // Drawn large so the page's 14 points stay sharp when the PDF is zoomed.
  PobiWordmark mark(96);
  QImage image(mark.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before the widget is drawn over it.
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, so the area around the letters stays
  // transparent.
  mark.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

PayrollJob payrollJobFor(const AppLocalizations& texts, PayrollReport report) {
  return payrollJobFor(texts, std::move(report), wordmarkPng());
}

QCoro::Task<void> sharePdfOnDesktop(QWidget* view, QByteArray bytes, QString name) {
  QPointer<QWidget> shown(view);
  // One name serves both the file in the share folder and the one saved on the device.
  const QString safe = safeFileName(name, QStringLiteral("payroll.pdf"));
  const std::optional<QString> cache = pobi::Device::instance().folders().cache();
  if (!cache) throw FileSystemFailure("no cache folder");
  writePayrollShareFile(*cache, bytes, safe);
  if (!shown) co_return;
  // The desktop has no share sheet: the member finds the file in Downloads.
  const std::optional<SavedFile> where = co_await saveOnDevice(bytes, QStringLiteral("application/pdf"), safe);
  saidWhereSaved(shown, where, [shown](const QString& m) { AppFeedback::success(shown, m); });
}

QCoro::Task<void> sharePayrollPdf(QWidget* view, pobi::ProviderContainer& container, QList<WorkerPeriodTotal> rows,
                                  QDate start, QDate end, std::optional<QString> forWorkerId) {
  QPointer<QWidget> shown(view);
  const AppLocalizations& texts = uiTexts(view);
  // wordmarkPng runs while the arguments are built, before the first wait, which keeps it on the
  // UI thread.
  QCoro::Task<std::optional<PayrollExport>> making =
      makePayrollExport(container, texts, wordmarkPng(), std::move(rows), start, end, std::move(forWorkerId));
  const std::optional<PayrollExport> made = co_await std::move(making);
  // Ends quietly when no export was made or the view went away in the meantime.
  if (!made || !shown) co_return;
  AppHaptics::commit();
  const SharePdf share = container.read(payrollShareProvider);
  QCoro::Task<void> sharing = share(shown, made->bytes, made->fileName);
  co_await std::move(sharing);
}

}  // namespace app::payroll_share
