/*
 * Writes a notification's title and body in the reader's language and time zone from its type and
 * data. of() looks the type up in a table of functions and calls the one found with a Words, which
 * reads and formats single fields. Fields come back as optionals, and join() drops the missing
 * ones, so most wordings simply list their parts. A wording that lacks what it depends on returns
 * nothing, and of() then shows the stored title and body. The table is built once and keeps no
 * text, zone or row between calls.
 */
#include "app/features/notifications/data/notification_text.h"

#include "app/core/domain/notifications/data/app_notification.h"
#include "app/core/domain/pride/logic/pride_wording.h"
#include "app/core/domain/timeclock/logic/auto_end_words.h"
#include "app/core/money/money.h"
#include "app/core/time/day_key.h"
#include "app/core/time/icu_patterns.h"
#include "app/core/time/viewer_clock.h"
#include "app/core/time/work_clock.h"
#include "app/l10n/app_localizations.h"

#include <QJsonArray>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <map>

namespace app {

namespace notif_words {

// Writes hundredths of a percent with no needless zeros: 1200 gives "12", 1250 gives "12.5" and
// 1205 gives "12.05".
QString percent(qint64 hundredths) {
  const qint64 whole = hundredths / 100;
  // The remainder of a negative number is negative in C++, so it is made positive before it
  // becomes the digits after the point.
  const qint64 rest = std::llabs(hundredths % 100);
  if (rest == 0) return QString::number(whole);
  // Padded to two digits, so a rest of 5 becomes "05". Unpadded, 1205 would read 12.5 instead of
  // 12.05.
  QString tail = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
  if (tail.endsWith(QLatin1Char('0'))) tail.chop(1);
  // -50 divides to a whole of 0, which has lost its minus, so the sign is put back to give "-0.5".
  // -1250 has a whole of -12, which prints its own.
  const QString sign = hundredths < 0 && whole == 0 ? QStringLiteral("-") : QString();
  return sign + QString::number(whole) + QLatin1Char('.') + tail;
}

}  // namespace notif_words

namespace {

using Part = std::optional<QString>;
const QString kDot = QStringLiteral(" \u00B7 ");

// Everything one wording reads: the data, the texts, the member's zone and today.
class Words {
 public:
  // Stores references only: the texts, the row, the zone and the time must outlive this object.
  // of() keeps it on the stack for a single call.
  Words(const AppLocalizations& t, const AppNotification& n, const QString& zone, const QDateTime& now)
      : t(t), n(n), d(n.data), zone(zone), now(now) {}

  const AppLocalizations& t;
  const AppNotification& n;
  const QJsonObject& d;
  const QString& zone;
  const QDateTime& now;

  [[nodiscard]] QString locale() const { return t.localeName(); }
  [[nodiscard]] Part text(const char* key) const { return notif_data::text(d, QLatin1String(key)); }
  [[nodiscard]] std::optional<qint64> number(const char* key) const { return notif_data::number(d, QLatin1String(key)); }
  [[nodiscard]] bool present(const char* key) const { return notif_data::present(d, QLatin1String(key)); }
  [[nodiscard]] bool isTrue(const char* key) const { return notif_data::isTrue(d, QLatin1String(key)); }
  // A calendar date, formatted as it stands with no time zone applied, so that it cannot slip to
  // the day before or after. 2024-03-04 reads "Mon 4 Mar" in English.
  [[nodiscard]] Part day(const char* key) const {
    const std::optional<QDate> date = notif_data::date(d, QLatin1String(key));
    if (!date) return std::nullopt;
    return formatWallPattern(WallTime(*date), QStringLiteral("EEE d MMM"), locale());
  }
  // A moment in time, shown in the reader's zone, unlike day() above.
  [[nodiscard]] Part instant(const char* key) const {
    const std::optional<QDateTime> at = notif_data::instant(d, QLatin1String(key));
    if (!at) return std::nullopt;
    return formatViewerInstant(*at, locale(), zone);
  }
  [[nodiscard]] Part money(const char* key) const {
    const std::optional<qint64> pence = notif_data::amount(d, QLatin1String(key));
    // Tests whether an amount is there, not its size: an amount of 0 is still written out.
    if (!pence) return std::nullopt;
    return formatMoney(*pence);
  }
  [[nodiscard]] Part actor() const { return text("actor_name"); }
  [[nodiscard]] QString worker() const { return text("worker_name").value_or(t.notifSomeoneWorker()); }
  [[nodiscard]] Part flat() const { return text("flat_name"); }

  // Parts dropped when missing or blank, joined with a middle dot; never empty.
  [[nodiscard]] QString join(std::initializer_list<Part> parts) const {
    // A part that is only spaces counts as missing, but a kept part is not trimmed. A, null, blank
    // and B give "A · B".
    QStringList kept;
    for (const Part& p : parts)
      if (p && !p->trimmed().isEmpty()) kept << *p;
    return kept.isEmpty() ? t.notifTapForDetails() : kept.join(kDot);
  }
  // Wraps the text in the Unicode marks for a left-to-right isolate when the language is Arabic.
  // Without them a span such as "old → new" could be laid out the other way round and read as the
  // opposite change.
  [[nodiscard]] Part ltr(Part s) const {
    if (!s || locale() != QLatin1String("ar")) return s;
    return QChar(0x2066) + *s + QChar(0x2069);
  }
  [[nodiscard]] bool isToday(const Part& dateText) const {
    // A missing date, or one shorter than the ten characters of yyyy-MM-dd, counts as today, so
    // dayUnlessToday() adds nothing for it.
    if (!dateText || dateText->size() < 10) return true;
    // Today is taken in the given zone. At 23:30 UTC on 4 March, a zone one hour ahead is already
    // on 5 March.
    const QDate today = orgLocal(now, zone).date();
    // Only the first ten characters are compared, so a value that goes on with a time still
    // matches its day.
    return dateText->left(10) == dayKey(today);
  }
  [[nodiscard]] Part dayUnlessToday() const { return isToday(text("work_date")) ? Part() : day("work_date"); }
  // The text is built before the call even when cond is false. Callers therefore also build
  // sentences for a count of 0, which are then dropped.
  [[nodiscard]] Part when(bool cond, const QString& s) const { return cond ? Part(s) : Part(); }
  // Calls f only with a real value, so a missing name or time removes the whole phrase around it
  // and not just the name.
  [[nodiscard]] Part by(Part who, const std::function<QString(const QString&)>& f) const {
    return who ? Part(f(*who)) : Part();
  }

  [[nodiscard]] Part range() const {
    const auto start = notif_data::instant(d, QStringLiteral("starts_at"));
    const auto end = notif_data::instant(d, QStringLiteral("ends_at"));
    if (!start || !end) return std::nullopt;
    const WallTime from = orgLocal(*start, zone);
    // The end is exclusive, so a minute is taken off before its date is read. 4 March 00:00 to 6
    // March 00:00 gives "4 Mar – 5 Mar", and 4 March 00:00 to 5 March 00:00 ends at 23:59 on the
    // 4th and gives just "4 Mar".
    const WallTime to = orgLocal(end->addSecs(-60), zone);
    const QString a = formatWallPattern(from, QStringLiteral("d MMM"), locale());
    if (from.date().day() == to.date().day() && from.date().month() == to.date().month()) return a;
    return a + QStringLiteral(" \u2013 ") + formatWallPattern(to, QStringLiteral("d MMM"), locale());
  }
  [[nodiscard]] Part timeOffWhen() const {
    const QJsonValue weekday = d.value(QStringLiteral("weekday"));
    const auto start = notif_data::instant(d, QStringLiteral("starts_at"));
    // The weekday field only tells that the time off repeats. The day's name is taken from
    // starts_at in the given zone, not from the field's value. Without a start, range() gives null
    // as well.
    if (weekday.isNull() || weekday.isUndefined() || !start) return range();
    const QString name = formatWallPattern(orgLocal(*start, zone), QStringLiteral("EEEE"), locale());
    const std::optional<QDate> until = notif_data::date(d, QStringLiteral("until"));
    if (!until) return t.timeOffEveryWeekday(name);
    return t.timeOffEveryUntil(name, formatWallPattern(WallTime(*until), QStringLiteral("d MMM"), locale()));
  }
  [[nodiscard]] QString reminderName(const QString& flag) const {
    if (flag == QLatin1String("deep_cleaning")) return t.flagDeepCleaning();
    if (flag == QLatin1String("maintenance")) return t.flagMaintenance();
    if (flag == QLatin1String("early_checkin")) return t.flagEarlyCheckin();
    if (flag == QLatin1String("late_checkout")) return t.flagLateCheckout();
    // A flag without a text of its own is shown as it came, so the reader still sees which one
    // changed.
    return flag;
  }
  [[nodiscard]] Part reminderPart() const {
    const Part reminder = text("reminder");
    if (!reminder) return std::nullopt;
    // Only an explicit false in reminder_on means taken off. With the field absent, the reminder
    // reads as added.
    return notif_data::isFalse(d, QStringLiteral("reminder_on")) ? t.notifReminderTakenOff(reminderName(*reminder))
                                                                 : t.notifReminderAdded(reminderName(*reminder));
  }
  // A row without a count stands for a single change.
  [[nodiscard]] qint64 countOrOne() const { return number("count").value_or(1); }
  // Percentages and money share one form. The sign comes from the caller, not from the amount:
  // with "+", a percent of 1250 hundredths gives "+12.5%".
  [[nodiscard]] Part signedAmount(const QString& sign) const {
    if (text("kind") == QStringLiteral("percent")) {
      const auto pct = notif_data::amount(d, QStringLiteral("percent"));
      if (!pct) return std::nullopt;
      return sign + notif_words::percent(*pct) + QLatin1Char('%');
    }
    const Part m = money("amount");
    if (!m) return std::nullopt;
    return sign + *m;
  }
  // Uses the zone named in the row's tz field rather than the reader's. Worked hours thus keep the
  // clock times of that zone wherever they are read.
  [[nodiscard]] Part clock(const char* key) const {
    const auto at = notif_data::instant(d, QLatin1String(key));
    if (!at) return std::nullopt;
    return formatWallPattern(OrgClock::inZone(*at, text("tz")), QStringLiteral("HH:mm"), locale());
  }
  // Without an end only the start is shown, such as "09:00". Without a start there is no part at
  // all, even if an end is known.
  [[nodiscard]] Part clockRange(const char* in, const char* out) const {
    const Part a = clock(in);
    if (!a) return std::nullopt;
    const Part b = clock(out);
    return b ? *a + QStringLiteral("\u2013") + *b : *a;
  }
  [[nodiscard]] Part draftNo() const {
    const auto seq = number("seq");
    return seq ? Part(t.draftRequestNo(*seq)) : Part();
  }
  [[nodiscard]] Part draftBy() const { return by(actor(), [this](const QString& a) { return t.notifDraftBy(a); }); }
  // May return an empty string when both dates are missing. join() treats that like a missing
  // part, and a single date stands alone without the dash.
  [[nodiscard]] QString payPeriod() const {
    QStringList days;
    if (const Part a = day("start_date")) days << *a;
    if (const Part b = day("end_date")) days << *b;
    return days.join(QStringLiteral(" \u2013 "));
  }
};

NotificationText stored(const AppNotification& n) { return {n.title, n.body}; }

using Wording = std::function<std::optional<NotificationText>(const Words&)>;

// Each type's wording; none falls back to the stored title and body.
const std::map<QString, Wording>& wordings() {
  // Built on the first call and constant afterwards. The language initialises a local static once,
  // even with several threads. The functions must not capture a text or a row, since they outlive
  // each call.
  static const std::map<QString, Wording> kWordings = [] {
    std::map<QString, Wording> m;
    // emplace keeps an entry that already exists, so adding the same type a second time has no
    // effect and raises no error.
    const auto add = [&m](const char* type, Wording w) { m.emplace(QString::fromLatin1(type), std::move(w)); };
    using R = std::optional<NotificationText>;
    // Tasks.
    add("task_assigned", [](const Words& w) -> R {
      const Part title = w.text("task_title");
      // Empty braces mean no wording here, not an empty text, and of() then uses the stored title
      // and body. The other wordings give up in the same way.
      if (!title) return {};
      return NotificationText{w.t.notifTaskAssignedTitle(),
                              w.join({title, w.by(w.instant("due_at"), [&](const QString& s) { return w.t.notifTaskAssignedDue(s); }),
                                      w.by(w.actor(), [&](const QString& a) { return w.t.notifTaskAssignedFrom(a); })})};
    });
    add("task_nudged", [](const Words& w) -> R {
      const Part title = w.text("task_title");
      if (!title) return {};
      return NotificationText{w.t.notifTaskNudgedTitle(w.actor().value_or(w.t.commonSomeone())),
                              w.join({title, w.by(w.instant("due_at"), [&](const QString& s) { return w.t.notifTaskAssignedDue(s); })})};
    });
    add("task_watch_added", [](const Words& w) -> R {
      const Part title = w.text("task_title");
      if (!title) return {};
      // Without an actor the credit is dropped. task_completed below instead always credits
      // somebody, with a general word when the name is missing.
      return NotificationText{w.t.notifTaskWatchAddedTitle(),
                              w.join({title, w.by(w.actor(), [&](const QString& a) { return w.t.ratingsByName(a); })})};
    });
    add("task_completed", [](const Words& w) -> R {
      const Part title = w.text("task_title");
      if (!title) return {};
      return NotificationText{w.t.notifTaskCompletedTitle(),
                              w.join({title, w.t.ratingsByName(w.actor().value_or(w.t.notifSomeoneWorker()))})};
    });
    add("task_updated", [](const Words& w) -> R {
      const Part title = w.text("task_title");
      if (!title) return {};
      return NotificationText{w.t.notifTaskUpdatedTitle(),
                              w.join({title, w.by(w.actor(), [&](const QString& a) { return w.t.notifChangedBy(a); })})};
    });
    // Reminders from a manager.
    add("shift_nudged", [](const Words& w) -> R {
      // The id is not printed. Its presence shows that the row has the data this wording is built
      // from, and rows without it keep their stored text.
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{
          w.t.notifTaskNudgedTitle(w.actor().value_or(w.t.commonSomeone())),
          w.join({w.by(w.instant("starts_at"), [&](const QString& s) { return w.t.notifShiftNudgedBody(s); }), w.text("title")})};
    });
    add("flat_nudged", [](const Words& w) -> R {
      if (!w.present("assignment_flat_id")) return {};
      // A missing flat name goes into the sentence as an empty string, so this part stays. The
      // date is added only when the flat is not for today.
      return NotificationText{w.t.notifTaskNudgedTitle(w.actor().value_or(w.t.commonSomeone())),
                              w.join({w.t.notifFlatNudgedBody(w.flat().value_or(QString())), w.dayUnlessToday()})};
    });
    add("job_nudged", [](const Words& w) -> R {
      if (!w.present("job_id")) return {};
      return NotificationText{w.t.notifTaskNudgedTitle(w.actor().value_or(w.t.commonSomeone())),
                              w.join({w.t.notifJobNudgedBody(w.flat().value_or(QString())), w.dayUnlessToday()})};
    });
    // Organisation.
    add("org_owner_added", [](const Words& w) -> R {
      // Needs no data, so it applies to every row of this type. Without an actor, join() falls
      // back to its tap for details text.
      return NotificationText{w.t.notifOwnerAddedTitle(),
                              w.join({w.by(w.actor(), [&](const QString& a) { return w.t.ratingsByName(a); })})};
    });
    add("org_owner_removed", [](const Words& w) -> R {
      return NotificationText{w.t.notifOwnerRemovedTitle(),
                              w.join({w.by(w.actor(), [&](const QString& a) { return w.t.ratingsByName(a); })})};
    });
    add("announcement_posted", [](const Words& w) -> R {
      const Part title = w.text("title");
      if (!title) return {};
      return NotificationText{w.t.notifAnnouncementPostedTitle(),
                              w.join({title, w.by(w.actor(), [&](const QString& a) { return w.t.notifTaskAssignedFrom(a); })})};
    });
    // Time clock.
    add("shift_edit_requested", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      return NotificationText{w.t.notifShiftEditRequestedTitle(),
                              w.join({w.actor().value_or(w.t.notifSomeoneWorker()), w.day("work_date")})};
    });
    // Makes the two decision wordings from one body. approved is captured by value because the
    // returned function lives on in the table.
    const auto editDecided = [](bool approved) {
      return [approved](const Words& w) -> R {
        const Part day = w.day("work_date");
        // The note in the data comes first, then the stored body.
        const Part note = w.text("note") ? w.text("note") : w.n.body;
        // Uses the same blank rule as join(), but ahead of it, so an empty result gets the
        // sentence for this decision instead of tap for details.
        const bool blank = (!day || day->trimmed().isEmpty()) && (!note || note->trimmed().isEmpty());
        const QString fallback = approved ? w.t.notifShiftEditApprovedBody() : w.t.notifShiftEditDeclinedBody();
        return NotificationText{approved ? w.t.notifShiftEditApprovedTitle() : w.t.notifShiftEditDeclinedTitle(),
                                blank ? fallback : w.join({day, note})};
      };
    };
    add("shift_edit_approved", editDecided(true));
    add("shift_edit_declined", editDecided(false));
    add("shift_running_long_you", [](const Words& w) -> R {
      const auto h = w.number("hours");
      if (!h) return {};
      return NotificationText{w.t.notifShiftLongYouTitle(), w.t.notifShiftLongYouBody(*h)};
    });
    // Shares its title with shift_running_long_you and differs in the body, which needs no hours
    // and so has no condition.
    add("shift_left_last_flat_you", [](const Words& w) -> R {
      return NotificationText{w.t.notifShiftLongYouTitle(), w.t.notifShiftLeftLastYouBody()};
    });
    add("shift_running_long", [](const Words& w) -> R {
      const auto h = w.number("hours");
      if (!h) return {};
      return NotificationText{w.t.notifShiftLongTitle(), w.t.notifShiftLongBody(w.worker(), *h)};
    });
    add("shift_auto_ended_you", [](const Words& w) -> R {
      const auto h = w.number("hours");
      if (!h) return {};
      return NotificationText{w.t.notifShiftAutoEndedYouTitle(), w.t.notifShiftAutoEndedYouBody(*h)};
    });
    add("shift_auto_ended", [](const Words& w) -> R {
      const auto h = w.number("hours");
      if (!h) return {};
      return NotificationText{w.t.notifShiftAutoEndedTitle(), w.t.notifShiftAutoEndedBody(w.worker(), *h)};
    });
    add("shift_ended_by_app", [](const Words& w) -> R {
      // The reason is a code that needs a known label. Without one the sentence would have a gap,
      // so the stored text is used.
      const std::optional<QString> label = autoEndReasonLabel(w.t, w.text("reason"));
      if (!label) return {};
      return NotificationText{w.t.notifShiftEndedByAppTitle(), w.t.notifShiftEndedByAppBody(w.worker(), *label)};
    });
    add("shift_left_work_unfinished", [](const Words& w) -> R {
      // A missing count is 0, and with nothing left on either side the wording gives up. 2 flats,
      // 0 jobs and auto set give the worker, the phrase for 2 flats and the note on the automatic
      // end.
      const qint64 flats = w.number("flats_left").value_or(0);
      const qint64 jobs = w.number("jobs_left").value_or(0);
      if (flats <= 0 && jobs <= 0) return {};
      return NotificationText{w.t.notifClockOutUnfinishedTitle(),
                              w.join({w.worker(), w.when(flats > 0, w.t.notifRoundFlats(flats)),
                                      w.when(jobs > 0, w.t.clockOutUnfinishedJobs(jobs)),
                                      w.when(w.isTrue("auto"), w.t.notifClockOutAuto())})};
    });
    // Housekeeping.
    add("housekeeping_day_assigned", [](const Words& w) -> R {
      const Part day = w.day("work_date");
      if (!day) return {};
      return NotificationText{w.t.notifRoundAssignedTitle(), day};
    });
    add("housekeeping_day_updated", [](const Words& w) -> R {
      if (!w.present("assignment_id")) return {};
      const qint64 n = w.countOrOne();
      // Stays null for one changed flat, where the flat's name and the date say enough. One
      // removed flat has its own phrase, 3 removed name the number, and 3 changed name it too.
      Part change;
      if (w.isTrue("removed")) change = n <= 1 ? w.t.notifDayFlatRemoved() : w.t.notifDayFlatsRemoved(n);
      else if (n > 1) change = w.t.notifDayFlatsChanged(n);
      return NotificationText{w.t.notifDayUpdatedTitle(),
                              w.join({w.flat(), w.day("work_date"), change, w.reminderPart(),
                                      w.by(w.actor(), [&](const QString& a) { return w.t.notifChangedBy(a); })})};
    });
    add("housekeeping_day_finished", [](const Words& w) -> R {
      const auto count = w.number("flat_count");
      // Asks whether the count was sent, not whether it is above 0, so a round of 0 flats is still
      // worded. The other wordings that need a count do the same.
      if (!count) return {};
      return NotificationText{w.t.notifRoundFinishedTitle(),
                              w.join({w.actor().value_or(w.t.notifSomeoneHousekeeper()), w.day("work_date"),
                                      w.t.notifRoundFlats(*count)})};
    });
    add("day_confirmed", [](const Words& w) -> R {
      if (!w.present("work_date")) return {};
      // A missing kind does not equal "maintenance", so such a row gets the title for rounds.
      return NotificationText{w.text("kind") == QStringLiteral("maintenance") ? w.t.notifJobsSeenTitle() : w.t.notifRoundSeenTitle(),
                              w.join({w.worker(), w.day("work_date")})};
    });
    add("housekeeping_flat_arrived_you", [](const Words& w) -> R {
      const Part flat = w.flat();
      if (!flat) return {};
      return NotificationText{w.t.notifFlatArrivedYouTitle(*flat), w.t.notifFlatArrivedYouBody()};
    });
    add("housekeeping_flat_issue", [](const Words& w) -> R {
      const auto count = w.number("issue_count");
      if (!count) return {};
      return NotificationText{w.t.notifFlatIssueTitle(), w.join({w.flat(), w.t.notifFlatIssueCount(*count), w.text("note")})};
    });
    add("housekeeping_flat_note", [](const Words& w) -> R {
      const Part note = w.text("note");
      if (!note) return {};
      return NotificationText{w.t.notifFlatNoteTitle(), w.join({w.flat(), note})};
    });
    add("housekeeping_flat_checked", [](const Words& w) -> R {
      const auto count = w.number("remark_count");
      if (!count) return {};
      return NotificationText{w.t.notifFlatCheckedTitle(), w.join({w.flat(), w.t.notifFlatCheckedCount(*count), w.text("note")})};
    });
    // Maintenance.
    add("maintenance_job_assigned", [](const Words& w) -> R {
      if (!w.present("job_id")) return {};
      return NotificationText{w.t.notifJobAssignedTitle(), w.join({w.flat(), w.day("work_date"), w.text("admin_note")})};
    });
    add("maintenance_job_finished", [](const Words& w) -> R {
      const auto photos = w.number("photo_count");
      if (!photos) return {};
      // The actor's place is never left empty: a general word for a handyman fills it, so the body
      // still begins with a person.
      return NotificationText{w.t.notifJobFinishedTitle(),
                              w.join({w.actor().value_or(w.t.notifSomeoneHandyman()), w.flat(), w.t.notifJobFinishedPhotos(*photos)})};
    });
    add("maintenance_job_issue", [](const Words& w) -> R {
      const auto count = w.number("issue_count");
      if (!count) return {};
      return NotificationText{w.t.notifJobIssueTitle(), w.join({w.flat(), w.t.notifFlatIssueCount(*count), w.text("note")})};
    });
    add("maintenance_job_note", [](const Words& w) -> R {
      const Part note = w.text("note");
      if (!note) return {};
      return NotificationText{w.t.notifJobNoteTitle(), w.join({w.flat(), note})};
    });
    add("maintenance_job_update", [](const Words& w) -> R {
      const Part update = w.text("text");
      if (!update) return {};
      return NotificationText{w.t.notifJobUpdateTitle(), w.join({w.flat(), w.actor(), update})};
    });
    add("maintenance_job_updated", [](const Words& w) -> R {
      // This type reports how many jobs were moved. The single job's types above use job_id or its
      // note instead.
      const auto moved = w.number("jobs_moved");
      if (!moved) return {};
      return NotificationText{w.t.notifJobsMovedTitle(),
                              w.join({w.t.notifJobsMoved(*moved), w.day("work_date"),
                                      w.by(w.actor(), [&](const QString& a) { return w.t.notifChangedBy(a); })})};
    });
    add("building_job_updated", [](const Words& w) -> R {
      if (!w.present("job_id")) return {};
      const qint64 n = w.countOrOne();
      // The number of changes appears only from 2 upwards. For one change the place, date and
      // reminder carry the message.
      return NotificationText{w.t.notifJobUpdatedTitle(),
                              w.join({w.flat(), w.day("work_date"), w.when(n > 1, w.t.notifDayFlatsChanged(n)), w.reminderPart(),
                                      w.by(w.actor(), [&](const QString& a) { return w.t.notifChangedBy(a); })})};
    });
    // Scheduling.
    // A published week: one row per worker with the count and the span of their shifts. One shift,
    // also in rows stored before the count came with it, names its start in the member's words; the
    // stored body stands in only for a row without a start.
    add("planned_shift_assigned", [](const Words& w) -> R {
      const std::optional<qint64> count = w.number("shift_count");
      // A count of 0 or 1 goes on to the wording for a single shift below.
      if (count && *count > 1)
        return NotificationText{w.t.notifPlannedShiftTitle(),
                                w.join({w.t.notifShiftsPublishedCount(int(*count)), w.range()})};
      const Part start = w.instant("starts_at");
      if (!start) return NotificationText{w.t.notifPlannedShiftTitle(), w.n.body};
      return NotificationText{w.t.notifPlannedShiftTitle(), w.join({start, w.text("title")})};
    });
    add("planned_shift_updated", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      const Part start = w.instant("starts_at");
      // The stored body takes only the place of the start, so the shift's title still leads. In
      // planned_shift_assigned it replaces the whole body.
      return NotificationText{w.t.notifPlannedShiftUpdatedTitle(), w.join({w.text("title"), start ? start : w.n.body})};
    });
    add("planned_shift_completed", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{w.t.notifPlannedShiftCompletedTitle(),
                              w.join({w.t.notifPlannedShiftCompletedBy(w.worker()), w.text("title"), w.instant("starts_at")})};
    });
    add("planned_shift_task_done", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      const auto done = w.number("done_count");
      const auto total = w.number("task_count");
      // The heading follows the all_done flag and is not worked out from the counts. The progress
      // part needs both numbers: 3 of 5 is shown, while 3 without a total is dropped.
      return NotificationText{w.isTrue("all_done") ? w.t.notifChecklistCompleteTitle() : w.t.notifTaskDoneTitle(),
                              w.join({w.worker(), w.text("task_label"),
                                      done && total ? Part(w.t.notifTaskDoneProgress(*done, *total)) : Part(), w.text("title")})};
    });
    add("planned_shift_missed", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{w.t.notifMissedClockInTitle(),
                              w.join({w.t.notifMissedClockInBy(w.worker()), w.text("title"), w.instant("starts_at")})};
    });
    add("planned_shift_missed_you", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{
          w.t.notifMissedClockInYouTitle(),
          w.join({w.by(w.instant("starts_at"), [&](const QString& s) { return w.t.notifMissedClockInYouBody(s); }), w.text("title")})};
    });
    add("planned_shift_confirmed", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{w.t.notifShiftConfirmedTitle(), w.join({w.worker(), w.text("title"), w.instant("starts_at")})};
    });
    add("planned_shift_reminder", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{w.t.notifShiftReminderTitle(), w.join({w.instant("starts_at"), w.text("title"), w.text("address")})};
    });
    add("planned_shift_removed", [](const Words& w) -> R {
      // Depends on starts_at, where the wordings around it ask for the shift's or the request's
      // id.
      if (!w.present("starts_at")) return {};
      return NotificationText{w.t.notifShiftRemovedTitle(), w.join({w.instant("starts_at"), w.text("title"), w.actor()})};
    });
    add("open_shift_posted", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{w.t.notifOpenShiftPostedTitle(), w.join({w.instant("starts_at"), w.text("title")})};
    });
    add("open_shift_claimed", [](const Words& w) -> R {
      if (!w.present("planned_shift_id")) return {};
      return NotificationText{w.t.notifOpenShiftClaimedTitle(), w.join({w.worker(), w.text("title"), w.instant("starts_at")})};
    });
    add("swap_requested", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      return NotificationText{w.t.notifSwapRequestedTitle(),
                              w.join({w.worker(), w.text("title"), w.instant("starts_at"), w.text("note")})};
    });
    add("swap_offered", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      return NotificationText{w.t.notifSwapOfferedTitle(), w.join({w.worker(), w.text("title"), w.instant("starts_at")})};
    });
    add("swap_decided", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      // Only "approved" gives the approved title. Any other status, or none, reads as declined,
      // and the decision on time off below follows the same rule.
      return NotificationText{w.text("status") == QStringLiteral("approved") ? w.t.notifSwapApprovedTitle() : w.t.notifSwapDeclinedTitle(),
                              w.join({w.text("title"), w.instant("starts_at")})};
    });
    // Time off.
    add("time_off_requested", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      const bool unavailable = w.text("kind") == QStringLiteral("unavailable");
      const bool changed = w.isTrue("changed");
      // A change takes precedence over the kind, so its title no longer says whether this is time
      // off or not being able to work. The body therefore names the kind, but only for a change.
      const QString title = changed ? w.t.notifTimeOffChangedTitle()
                            : unavailable ? w.t.notifCantWorkRequestedTitle()
                                          : w.t.notifTimeOffRequestedTitle();
      return NotificationText{
          title, w.join({w.worker(), w.when(changed, unavailable ? w.t.availKindCantWork() : w.t.availKindTimeOff()),
                         w.timeOffWhen(), w.text("note")})};
    });
    add("time_off_decided", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      const bool unavailable = w.text("kind") == QStringLiteral("unavailable");
      const bool approved = w.text("status") == QStringLiteral("approved");
      const QString title = unavailable ? (approved ? w.t.notifCantWorkApprovedTitle() : w.t.notifCantWorkDeclinedTitle())
                                        : (approved ? w.t.notifTimeOffApprovedTitle() : w.t.notifTimeOffDeclinedTitle());
      // The period goes in directly and not through join(), so without dates the body stays empty
      // instead of saying tap for details.
      return NotificationText{title, w.timeOffWhen()};
    });
    add("time_off_cancelled", [](const Words& w) -> R {
      if (!w.present("starts_at")) return {};
      const bool unavailable = w.text("kind") == QStringLiteral("unavailable");
      return NotificationText{w.t.notifTimeOffCancelledTitle(),
                              w.join({w.worker(), unavailable ? w.t.availKindCantWork() : w.t.availKindTimeOff(), w.timeOffWhen()})};
    });
    // Pay.
    const auto adjustment = [](bool bonus, bool removed) {
      // One wording for four types. The two flags are fixed when the table is built and are held
      // by value.
      return [bonus, removed](const Words& w) -> R {
        // Bonuses are identified by deduction_id as well, so the same condition serves both kinds.
        if (!w.present("deduction_id")) return {};
        const QString title = bonus ? (removed ? w.t.notifPayBonusRemovedTitle() : w.t.notifPayBonusTitle())
                                    : (removed ? w.t.notifPayDeductionRemovedTitle() : w.t.notifPayDeductionTitle());
        // The sign follows the kind and not the removal: a removed bonus still shows "+", and the
        // title tells that it was taken away. The other sign is the typographic minus, not a
        // hyphen.
        return NotificationText{title, w.join({w.signedAmount(bonus ? QStringLiteral("+") : QStringLiteral("\u2212")),
                                               w.text("reason"), w.day("work_date")})};
      };
    };
    add("pay_deduction_added", adjustment(false, false));
    add("pay_deduction_removed", adjustment(false, true));
    add("pay_bonus_added", adjustment(true, false));
    add("pay_bonus_removed", adjustment(true, true));
    const auto settlement = [](bool removed) {
      return [removed](const Words& w) -> R {
        if (!w.present("settlement_id")) return {};
        return NotificationText{removed ? w.t.notifPaySettlementRemovedTitle() : w.t.notifPaySettledTitle(),
                                w.join({w.money("amount"), w.text("note")})};
      };
    };
    add("pay_settled", settlement(false));
    add("pay_settlement_removed", settlement(true));
    add("pay_period_locked", [](const Words& w) -> R {
      if (!w.present("period_id")) return {};
      const auto pending = notif_data::amount(w.d, QStringLiteral("pending"));
      Part pendingPart;
      // No pending field means no remark at all. 0 or less reads as paid in full, and 1 or more is
      // shown as the amount still open.
      if (pending) pendingPart = *pending < 1 ? w.t.notifPaidInFull() : w.t.notifPending(formatMoney(*pending));
      return NotificationText{w.t.notifPayApprovedTitle(),
                              w.join({w.payPeriod(), w.money("net"),
                                      w.by(w.money("paid"), [&](const QString& p) { return w.t.notifPaid(p); }), pendingPart})};
    });
    add("pay_hours_changed", [](const Words& w) -> R {
      if (!w.present("shift_id")) return {};
      const Part action = w.text("action");
      const QString title = action == QStringLiteral("deleted")   ? w.t.notifHoursRemovedTitle()
                            : action == QStringLiteral("created") ? w.t.notifHoursAddedTitle()
                                                                  : w.t.notifHoursChangedTitle();
      const Part before = w.clockRange("old_in", "old_out");
      const Part after = w.clockRange("new_in", "new_out");
      Part times;
      // 09:00–17:00 and then 10:00–17:00 are joined by an arrow. Equal spans, or a single one as
      // for added or removed hours, are shown once without it.
      if (!before || !after || before == after) times = after ? after : before;
      else times = *before + QStringLiteral(" \u2192 ") + *after;
      bool noteField = false;
      // A fields value that is not an array gives an empty list here, so the loop finds nothing
      // and noteField stays false.
      for (const QJsonValue& f : w.d.value(QStringLiteral("fields")).toArray())
        if (f.toString() == QLatin1String("note")) noteField = true;
      // The new note is shown only when the note is among the changed fields and the times are the
      // same, so the message says what was edited. If the times moved, they take its place.
      const Part note = w.d.value(QStringLiteral("fields")).isArray() && noteField && before == after ? w.text("new_note") : Part();
      return NotificationText{title, w.join({w.day("work_date"), w.ltr(times), note, w.actor(), w.text("reason")})};
    });
    add("pay_terms_changed", [](const Words& w) -> R {
      if (!w.present("terms_id")) return {};
      const Part before = w.money("old_rate");
      const Part after = w.money("new_rate");
      // With both rates known the old one leads to the new one. With just one, that rate stands
      // alone, so first terms show no arrow.
      const Part rate = before && after ? Part(*before + QStringLiteral(" \u2192 ") + *after) : (after ? after : before);
      return NotificationText{w.t.notifPayTermsChangedTitle(),
                              w.join({w.ltr(rate), w.by(w.day("effective_from"), [&](const QString& s) { return w.t.notifFromDate(s); }),
                                      w.actor(), w.text("reason")})};
    });
    // Orders.
    const auto draft = [](QString (AppLocalizations::*title)() const) {
      // Holds a pointer to the title's method, not its text. The method is called on the current
      // reader's texts, so the table built once still serves each language.
      return [title](const Words& w) -> R {
        if (!w.present("request_id")) return {};
        return NotificationText{(w.t.*title)(), w.join({w.draftNo(), w.text("supplier"), w.draftBy()})};
      };
    };
    // Kept apart from the shared wording because the actor is named with a different phrase here.
    add("draft_request_created", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      return NotificationText{w.t.notifDraftRequestTitle(),
                              w.join({w.draftNo(), w.text("supplier"),
                                      w.by(w.actor(), [&](const QString& a) { return w.t.notifDraftFrom(a); })})};
    });
    add("draft_updated", draft(&AppLocalizations::notifDraftUpdatedTitle));
    add("draft_placed", draft(&AppLocalizations::notifDraftPlacedTitle));
    add("draft_received", draft(&AppLocalizations::notifDraftReceivedTitle));
    add("draft_approved", draft(&AppLocalizations::notifDraftApprovedTitle));
    add("draft_declined", draft(&AppLocalizations::notifDraftDeclinedTitle));
    add("draft_update_posted", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      return NotificationText{w.t.notifDraftUpdatePostedTitle(), w.join({w.draftNo(), w.text("text")})};
    });
    add("draft_repeated", [](const Words& w) -> R {
      if (!w.present("request_id")) return {};
      return NotificationText{w.t.notifDraftRepeatedTitle(), w.join({w.draftNo(), w.text("supplier")})};
    });
    // Stock, found items, ratings.
    add("stock_counted", [](const Words& w) -> R {
      const auto items = w.number("item_count");
      if (!items) return {};
      return NotificationText{w.t.notifStockCountedTitle(),
                              w.join({w.actor().value_or(w.t.notifSomebody()), w.text("location_name"),
                                      w.t.notifStockCountedItems(*items)})};
    });
    add("linen_short", [](const Words& w) -> R {
      if (!w.present("short_lines")) return {};
      QStringList days;
      for (const QJsonValue& v : w.d.value(QStringLiteral("days")).toArray()) {
        // notif_data::date reads from an object by key, so each entry is wrapped in a small object
        // under a key of its own. An entry that is not a string is turned into one first, and an
        // entry that yields no date is skipped.
        const QJsonObject one{{QStringLiteral("d"), v.isString() ? v : QJsonValue(v.toVariant().toString())}};
        if (const auto day = notif_data::date(one, QStringLiteral("d")))
          days << formatWallPattern(WallTime(*day), QStringLiteral("EEE d MMM"), w.locale());
      }
      return NotificationText{w.t.notifLinenShortTitle(),
                              w.join({w.text("location_name"), w.text("short_lines"),
                                      days.isEmpty() ? Part() : Part(days.join(QStringLiteral(", ")))})};
    });
    add("lost_found_logged", [](const Words& w) -> R {
      if (!w.present("name")) return {};
      return NotificationText{w.t.notifLostFoundTitle(), w.join({w.text("name"), w.text("place"), w.actor()})};
    });
    add("work_rated", [](const Words& w) -> R {
      if (!w.present("rating_id")) return {};
      Part stars;
      if (const auto n = w.number("stars")) {
        // Keeps both repeat counts between 0 and 5 whatever was sent. 4 gives four filled stars
        // and one empty, 7 gives five filled, and 0 gives five empty. Without a rating there are
        // no stars at all.
        const qint64 filled = std::clamp<qint64>(*n, 0, 5);
        stars = QString(int(filled), QChar(0x2605)) + QString(int(5 - filled), QChar(0x2606));
      }
      return NotificationText{w.t.notifWorkRatedTitle(), w.join({stars, w.text("place"), w.day("work_date"), w.text("note")})};
    });
    // Chat.
    add("chat_message", [](const Words& w) -> R {
      const Part actor = w.actor();
      if (!actor) return {};
      // Written text wins. Only a message without any is described by its kind.
      Part body = w.text("text");
      if (!body) {
        const Part kind = w.text("message_kind");
        // Tested last and only when it is a real boolean: true is a video and false a photo. If
        // the field is missing, the body stays empty, because false would wrongly name a photo.
        const QJsonValue video = w.d.value(QStringLiteral("is_video"));
        if (kind == QStringLiteral("voice")) body = w.t.notifChatSentVoiceNote();
        else if (kind == QStringLiteral("file")) body = w.t.notifChatSentFile();
        else if (kind == QStringLiteral("location")) body = w.t.notifChatSentLocation();
        else if (kind == QStringLiteral("contact")) body = w.t.notifChatSentContact();
        else if (kind == QStringLiteral("poll")) body = w.t.notifChatSentPoll();
        else if (video.isBool()) body = video.toBool() ? w.t.notifChatSentVideo() : w.t.notifChatSentPhoto();
      }
      return NotificationText{w.isTrue("mention") ? w.t.notifChatMentionedYou(*actor) : *actor, body};
    });
    // The assistant.
    add("assistant_alert", [](const Words& w) -> R {
      const auto count = w.number("count");
      const Part rule = w.text("rule");
      if (!count) return {};
      // Only the title is written anew for the two known rules, and the body stays as stored.
      // Another rule falls back completely, as does a problem_flat without a flat name.
      if (rule == QStringLiteral("flats_not_started"))
        return NotificationText{w.t.notifAlertFlatsNotStarted(*count), w.n.body};
      if (rule == QStringLiteral("problem_flat") && w.flat())
        return NotificationText{w.t.notifAlertProblemFlat(*w.flat(), *count), w.n.body};
      return {};
    });
    // Team pride.
    add("monthly_report", [](const Words& w) -> R {
      const std::optional<QDate> month = notif_data::date(w.d, QStringLiteral("month"));
      const auto days = w.number("days");
      const auto flats = w.number("flats");
      // 0 days or 0 flats still make a report, since only missing numbers are refused.
      if (!w.text("month") || !month || !days || !flats) return {};
      const QJsonValue avg = w.d.value(QStringLiteral("avg"));
      // One decimal, so 4.68 reads "4.7". A month without an average shows a dash, because 0.0
      // would look like a rating.
      const QString average = avg.isDouble() ? QString::number(avg.toDouble(), 'f', 1) : QStringLiteral("\u2014");
      return NotificationText{w.t.prideMonthTitle(formatWallPattern(WallTime(*month), QStringLiteral("MMMM"), w.locale())),
                              w.t.prideMonthPushBody(*days, *flats, average)};
    });
    add("team_highlights", [](const Words& w) -> R {
      const std::optional<QDate> month = notif_data::date(w.d, QStringLiteral("month"));
      if (!w.text("month") || !month) return {};
      return NotificationText{w.t.notifHighlightsTitle(formatWallPattern(WallTime(*month), QStringLiteral("MMMM"), w.locale())),
                              w.t.notifHighlightsBody()};
    });
    add("org_milestone", [](const Words& w) -> R {
      const Part wire = w.text("milestone");
      const Part org = w.text("org");
      // A milestone this build does not know gives null, and the reader gets the stored text
      // instead of a raw code.
      const std::optional<MilestoneKind> kind = wire ? milestone_kinds::fromWire(*wire) : std::nullopt;
      if (!kind || !org) return {};
      return NotificationText{w.t.homeMilestoneReached(*org, milestoneLongName(w.t, *kind)), w.t.notifMilestoneBody()};
    });
    add("badge_earned", [](const Words& w) -> R {
      const Part wire = w.text("badge");
      const std::optional<BadgeKind> kind = wire ? badge_kinds::fromWire(*wire) : std::nullopt;
      // As with milestones, an unknown badge keeps the stored text.
      if (!kind) return {};
      return NotificationText{w.t.prideBadgeEarnedTitle(), badgeName(w.t, *kind)};
    });
    add("birthday_today", [](const Words& w) -> R {
      const Part name = w.text("name");
      const Part org = w.text("org");
      if (!name || !org) return {};
      return NotificationText{w.t.prideBirthdayPushTitle(*name, *org), org};
    });
    return m;
  }();
  return kWordings;
}

}  // namespace

// Takes the current time in UTC and hands it to the overload below.
NotificationText NotificationText::of(const AppLocalizations& texts, const AppNotification& notification,
                                      const QString& zone) {
  return of(texts, notification, zone, QDateTime::currentDateTimeUtc());
}

// Takes the time from outside, so the same arguments give the same text. The time only decides
// whether a date is today and can be left out.
NotificationText NotificationText::of(const AppLocalizations& texts, const AppNotification& notification,
                                      const QString& zone, const QDateTime& now) {
  const auto& all = wordings();
  const auto it = all.find(notification.type);
  // A type without an entry is not an error: its stored title and body are shown.
  if (it == all.end()) return stored(notification);
  const Words words(texts, notification, zone, now);
  std::optional<NotificationText> own = it->second(words);
  // Only a missing result falls back. A wording that returns a title with no body is used as it
  // is, without borrowing the stored body.
  return own ? *own : stored(notification);
}

}  // namespace app
