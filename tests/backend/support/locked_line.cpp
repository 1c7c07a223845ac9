/*
 * Seeds an organisation whose workers each have a checklist line, then blocks writers of those
 * lines with row locks. The constructor commits the rows; hold() locks them in an open transaction
 * on a second superuser session, and letGo() rolls that back. waiting() counts the sessions stuck
 * behind it, and replay() builds the request body that runs into the lock.
 */
#include "tests/backend/support/locked_line.h"

#include <algorithm>

namespace pobitest {

// A count of 0 or less still gives one worker, so line(0) and the short form of replay() have a
// line to name.
LockedLine::LockedLine(int workers) : org_(makeOrg(std::vector<std::string>(std::max(1, workers), "worker"))) {
  auto db = superuser();
  pqxx::work tx(*db);
  const std::string o = tx.quote(org_.id);
  auto one = [&](const std::string& sql) { return std::string(tx.exec1(sql)[0].c_str()); };
  // Each insert needs the id the one before returned: round and flat make the place, and the place
  // carries the line. lines_ follows the order of org_.members.
  for (size_t n = 0; n < org_.members.size(); ++n) {
    const std::string worker = tx.quote(org_.members[n].id);
    const std::string round = one("insert into public.daily_assignments (org_id, work_date, housekeeper_id) values (" +
                                  o + ", current_date, " + worker + ") returning id");
    const std::string flat = one("insert into public.flats (org_id, name) values (" + o + ", 'Flat " +
                                 std::to_string(n + 1) + "') returning id");
    const std::string place = one("insert into public.assignment_flats (org_id, assignment_id, flat_id, sort_order) "
                                  "values (" + o + ", " + tx.quote(round) + ", " + tx.quote(flat) + ", 0) returning id");
    lines_.push_back(one("insert into public.assignment_checklist_items (org_id, assignment_flat_id, label, sort_order) "
                         "values (" + o + ", " + tx.quote(place) + ", 'Mirror', 0) returning id"));
    tx.exec("insert into public.shifts (org_id, worker_id, clock_in_at, status) values (" + o + ", " + worker +
            ", now() - interval '1 hour', 'active')");
  }
  // Until this commit no other session sees the rows, neither hold() nor a worker's call.
  tx.commit();
}

LockedLine::~LockedLine() { letGo(); }

// Call letGo() before holding again: lock_ is a transaction on holder_, and a new connection
// assigned here would take the old one from under it.
void LockedLine::hold() {
  holder_ = superuser();
  lock_ = std::make_unique<pqxx::work>(*holder_);
  holderPid_ = lock_->exec1("select pg_backend_pid()")[0].as<int>();
  lock_->exec_params("select 1 from public.assignment_checklist_items where org_id = $1 for update", org_.id);
}

void LockedLine::letGo() {
  if (!lock_) return;
  // The transaction has to end before its connection goes. It changed no row, so rolling back
  // loses nothing.
  lock_->abort();
  lock_.reset();
  holder_.reset();
}

// The holder's own row is taken off the count. With A blocked by the holder and B blocked by A,
// behind has three process ids and the answer is 2. The union drops repeats, so a session blocked
// by several others counts once.
int LockedLine::waiting() const {
  // Those behind the first waiter wait for it, not for the holder: every statement whose chain of
  // waits leads to the holder.
  return std::stoi(superuserValue(
      "with recursive behind(pid) as (select $1::int union "
      "select a.pid from pg_stat_activity a join behind b on b.pid = any(pg_blocking_pids(a.pid))) "
      "select count(*) - 1 from behind",
      {std::to_string(holderPid_)}));
}

// The index keeps the notes apart and noteBytes is padding on top of the text: a count of 2 with 3
// bytes gives "Streaks 0nnn" and "Streaks 1nnn". A count of 0 gives an empty list.
std::string LockedLine::replay(const std::string& line, int count, size_t noteBytes) {
  nlohmann::json writes = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    writes.push_back({{"kind", "item"},
                      {"line", line},
                      {"status", "issue"},
                      {"note", "Streaks " + std::to_string(i) + std::string(noteBytes, 'n')},
                      {"at", "2026-01-05T09:00:00Z"}});
  return nlohmann::json{{"p_writes", writes}}.dump();
}

}  // namespace pobitest
