// "ai-assistant": one question of an admin or manager, answered by a language model behind a
// chat-completions endpoint, streamed back as "data:" lines (meta, tool, delta, reset, done, error).
// The endpoint, its key and the model come from the backend's environment (POBI_AI_URL, POBI_AI_KEY,
// POBI_AI_MODEL) and never reach the app or the log. The model's tools read the organisation's data
// as the caller, under the caller's row rules; a proposal is only stored with the answer, and
// apply_assistant_action carries it out once the member approves.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <pqxx/pqxx>

#include "backend/gateway/functions/account_support.h"
#include "backend/gateway/functions/functions.h"

namespace gw::functions {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

// Compared as exact text with the version in policy_acceptances. Changing it makes ask answer 403
// "consent" to members until they have a row for the new value.
constexpr const char* kConsentVersion = "2026-10-13";
// Counted in bytes, as std::string::size does: a letter that takes two bytes in UTF-8 counts
// twice.
constexpr size_t kMaxQuestion = 4000;
// Rounds 0 to 3 offer the tools and round 4 does not, so one question costs at most five requests
// to the model.
constexpr int kMaxRounds = 4;

// A variable that is set but empty counts as unset and gives the fallback.
std::string envOr(const char* name, const std::string& fallback = {}) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// Read afresh from the environment by modelConfig; basePath has no trailing slash, and an empty
// key means that no authorization header is sent.
struct ModelConfig {
  bool tls = false;
  std::string host, port, basePath, key, model;
  int idleSeconds = 60;
};

// The configured endpoint, or none when the backend has no model (or an address it cannot use).
std::optional<ModelConfig> modelConfig() {
  std::string url = envOr("POBI_AI_URL");
  if (url.empty()) return std::nullopt;
  ModelConfig c;
  // rfind with position 0 is a prefix test. An address with neither scheme gives no configuration,
  // which ask reports as "not_configured".
  if (url.rfind("https://", 0) == 0) {
    c.tls = true;
    url = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    url = url.substr(7);
  } else {
    return std::nullopt;
  }
  // After the scheme, "host:8443/v1/" splits into authority "host:8443" and path "/v1/". The loop
  // below trims the path to "/v1", so that streamTurn can append "/chat/completions" without a
  // double slash. With no slash at all, substr up to npos keeps the whole text as authority.
  const size_t slash = url.find('/');
  std::string authority = url.substr(0, slash);
  c.basePath = slash == std::string::npos ? "" : url.substr(slash);
  while (!c.basePath.empty() && c.basePath.back() == '/') c.basePath.pop_back();
  const size_t colon = authority.rfind(':');
  c.host = authority.substr(0, colon);
  // Without a port the scheme decides. The port stays text because the resolver takes it that way.
  c.port = colon == std::string::npos ? (c.tls ? "443" : "80") : authority.substr(colon + 1);
  if (c.host.empty()) return std::nullopt;
  c.key = envOr("POBI_AI_KEY");
  c.model = envOr("POBI_AI_MODEL", "default");
  try {
    // stoi reads leading digits and throws on the rest: "0" becomes 1, "90s" becomes 90, and "abc"
    // or a number too large for int lands in the catch and becomes 60.
    c.idleSeconds = std::max(1, std::stoi(envOr("POBI_AI_IDLE_SECONDS", "60")));
  } catch (...) {
    c.idleSeconds = 60;
  }
  return c;
}

// A transaction that runs as the calling member, so row rules decide what it reads.
void actAsCaller(pqxx::work& tx, const Context& ctx, const std::string& userId) {
  // The settings are local to the transaction (the true arguments), so the role and claims vanish
  // at its end and the next user of the pooled connection does not inherit them. It must run
  // before the first query of the tools, whose SQL mostly names no organisation and leans on the
  // row rules instead.
  tx.exec_params(
      "select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true), "
      "set_config('request.jwt.claim.sub', $2, true), set_config('request.jwt.claim.role', 'authenticated', true), "
      "set_config('statement_timeout', $3, true)",
      json{{"sub", userId}, {"role", "authenticated"}}.dump(), userId, std::to_string(ctx.config.statementTimeoutMs));
}

// Built once, on the first call, and shared by later requests. Each name here has to match a
// branch in ask, and each parameter the key its function reads; a name without a branch is
// answered with "unknown tool". The schema only guides the model, so the functions still check
// what they are given.
const json& toolList() {
  static const json tools = json::array({
      {{"type", "function"},
       {"function",
        {{"name", "day_work"},
         {"description", "The cleaning rounds (each housekeeper's flats in order) and maintenance jobs of one day."},
         {"parameters",
          {{"type", "object"},
           {"properties", {{"day", {{"type", "string"}, {"description", "The day, YYYY-MM-DD"}}}}},
           {"required", json::array({"day"})}}}}}},
      {{"type", "function"},
       {"function",
        {{"name", "propose_reorder_round"},
         {"description",
          "Propose a new order of one round's flats for the member to approve. Nothing changes until they do."},
         {"parameters",
          {{"type", "object"},
           {"properties",
            {{"assignment_id", {{"type", "string"}}},
             {"order", {{"type", "array"}, {"items", {{"type", "string"}}},
                        {"description", "Every assignment_flat_id of the round in the new order"}}}}},
           {"required", json::array({"assignment_id", "order"})}}}}}},
      {{"type", "function"},
       {"function",
        {{"name", "find_flats"},
         {"description", "The organisation's flats whose name contains the text (all when it is empty), with their ids."},
         {"parameters", {{"type", "object"}, {"properties", {{"query", {{"type", "string"}}}}}}}}}},
      {{"type", "function"},
       {"function",
        {{"name", "handymen"},
         {"description", "The organisation's handymen, with their ids."},
         {"parameters", {{"type", "object"}, {"properties", json::object()}}}}}},
      {{"type", "function"},
       {"function",
        {{"name", "search_guides"},
         {"description", "Search the organisation's guides (door codes, where things are, house rules, manuals)."},
         {"parameters",
          {{"type", "object"},
           {"properties", {{"query", {{"type", "string"}}}}},
           {"required", json::array({"query"})}}}}}},
      {{"type", "function"},
       {"function",
        {{"name", "propose_create_jobs"},
         {"description", "Propose new maintenance jobs for the member to approve. Nothing is made until they do."},
         {"parameters",
          {{"type", "object"},
           {"properties",
            {{"jobs",
              {{"type", "array"},
               {"items",
                {{"type", "object"},
                 {"properties",
                  {{"flat_id", {{"type", "string"}}},
                   {"work_date", {{"type", "string"}, {"description", "YYYY-MM-DD"}}},
                   {"note", {{"type", "string"}}},
                   {"handyman_id", {{"type", "string"}}}}},
                 {"required", json::array({"flat_id", "work_date"})}}}}}}},
           {"required", json::array({"jobs"})}}}}}},
  });
  return tools;
}

json findFlats(pqxx::work& tx, const json& args) {
  const std::string query = args.contains("query") && args["query"].is_string() ? args["query"].get<std::string>() : "";
  json flats = json::array();
  // strpos takes the query literally, so % and _ are no wildcards as they would be with LIKE. An
  // empty query is found at position 1 and matches every active flat, of which the first 30 by
  // name are returned.
  auto rs = tx.exec_params(
      "select id::text, name from public.flats where active and strpos(lower(name), lower($1)) > 0 "
      "order by name limit 30",
      query);
  for (const auto& r : rs) flats.push_back({{"flat_id", r[0].c_str()}, {"name", r[1].c_str()}});
  return {{"flats", flats}};
}

json handymen(pqxx::work& tx) {
  json people = json::array();
  // The organisation comes from the database's current_org_id under the caller's role, not from
  // the model, so there is no argument to check.
  auto rs = tx.exec(
      "select p.id::text, coalesce(p.full_name, '') from public.org_memberships m "
      "join public.profiles p on p.id = m.user_id "
      "where m.org_id = public.current_org_id() and m.active and m.is_handyman order by p.full_name");
  for (const auto& r : rs) people.push_back({{"handyman_id", r[0].c_str()}, {"name", r[1].c_str()}});
  return {{"handymen", people}};
}

json searchGuides(pqxx::work& tx, const json& args) {
  const std::string query = args.contains("query") && args["query"].is_string() ? args["query"].get<std::string>() : "";
  // The function's result is read as text and parsed, so the hits are nested in the tool's answer
  // as JSON and not as one escaped string.
  return {{"hits", json::parse(tx.exec_params("select public.guide_search($1)::text", query)[0][0].c_str())}};
}

// Builds the proposal from the flats and handymen as the caller reads them now; {"ok": false} when
// any of them is not theirs to see or a day is not a day.
json proposeJobs(pqxx::work& tx, const json& args) {
  // One to twenty jobs per proposal. It is all or nothing: the first job that fails a check drops
  // the whole list, so the member is not shown a part of what the model meant.
  if (!args.contains("jobs") || !args["jobs"].is_array() || args["jobs"].empty() || args["jobs"].size() > 20)
    return {{"ok", false}};
  json jobs = json::array();
  json steps = json::array();
  for (const auto& j : args["jobs"]) {
    if (!j.is_object() || !j.contains("flat_id") || !j["flat_id"].is_string() || !j.contains("work_date") ||
        !j["work_date"].is_string())
      return {{"ok", false}};
    const std::string flat = j["flat_id"].get<std::string>();
    const std::string day = j["work_date"].get<std::string>();
    // A day is YYYY-MM-DD and a real date; anything else would fail the cast below.
    const bool dayShape = day.size() == 10 && day[4] == '-' && day[7] == '-' &&
                          std::all_of(day.begin(), day.end(), [](char ch) { return ch == '-' || (ch >= '0' && ch <= '9'); });
    if (!dayShape) return {{"ok", false}};
    const int y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
    // Century years are leap only when divisible by 400: 2028-02-29 passes, while 2100-02-29 is
    // refused because February then has 28 days. The month is checked before monthDays[m - 1] is
    // read, since the conditions stop at the first true one.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 2000 || m < 1 || m > 12 || d < 1 || d > monthDays[m - 1]) return {{"ok", false}};
    // The id is compared as text, so a made-up id from the model finds no row instead of failing a
    // uuid cast. No row means {"ok": false}, whether the flat does not exist or the row rules hide
    // it.
    auto named = tx.exec_params(
        "select f.name, to_char($2::date, 'YYYY-MM-DD') from public.flats f where f.id::text = $1", flat, day);
    if (named.empty()) return {{"ok", false}};
    json job{{"flat_id", flat}, {"work_date", named[0][1].c_str()}};
    // What the member reads under the step's label: the note alone, the handyman's name alone, or
    // both, as in "Ana · Leaking tap". The job itself keeps note and handyman_id apart.
    std::string detail;
    if (j.contains("note") && j["note"].is_string() && !j["note"].get<std::string>().empty()) {
      job["note"] = j["note"].get<std::string>().substr(0, 1000);
      detail = job["note"].get<std::string>();
    }
    if (j.contains("handyman_id") && j["handyman_id"].is_string()) {
      // Only an active membership in the current organisation is asked for; unlike the handymen
      // tool, this does not look at is_handyman.
      auto who = tx.exec_params(
          "select coalesce(p.full_name, '') from public.org_memberships m join public.profiles p on p.id = m.user_id "
          "where m.user_id::text = $1 and m.org_id = public.current_org_id() and m.active",
          j["handyman_id"].get<std::string>());
      if (who.empty()) return {{"ok", false}};
      job["handyman_id"] = j["handyman_id"];
      detail = detail.empty() ? who[0][0].c_str() : std::string(who[0][0].c_str()) + " · " + detail;
    }
    // jobs holds what is to be carried out, with ids; steps holds the same entries in the same
    // order as names to read.
    json step{{"label", named[0][0].c_str()}, {"day", named[0][1].c_str()}};
    if (!detail.empty()) step["detail"] = detail;
    jobs.push_back(job);
    steps.push_back(step);
  }
  // The kind follows the number of jobs: one gives "create_job", two or more "create_jobs". The
  // list is under "jobs" in both cases.
  return {{"ok", true}, {"kind", jobs.size() == 1 ? "create_job" : "create_jobs"}, {"title", ""}, {"summary", ""},
          {"jobs", jobs}, {"steps", steps}};
}

json dayWork(pqxx::work& tx, const json& args) {
  // A missing day becomes "", which fails the ::date cast in the query. The exception ends this
  // tool's transaction, and ask passes the model "The data could not be read." so it can try
  // again.
  const std::string day = args.value("day", "");
  json rounds = json::array();
  // A round without flats still yields one row from the left joins, with af.id null. The filter
  // drops it and coalesce turns the empty aggregate into '[]', so json::parse always gets an
  // array.
  auto rs = tx.exec_params(
      "select da.id::text, coalesce(p.full_name, ''), "
      "coalesce(json_agg(json_build_object('assignment_flat_id', af.id, 'flat', coalesce(f.name, b.label), "
      "'progress', af.progress) order by af.sort_order) filter (where af.id is not null), '[]')::text "
      "from public.daily_assignments da left join public.profiles p on p.id = da.housekeeper_id "
      "left join public.assignment_flats af on af.assignment_id = da.id "
      "left join public.flats f on f.id = af.flat_id left join public.flat_options b on b.id = af.building_option_id "
      "where da.work_date = $1::date group by da.id, p.full_name order by p.full_name",
      day);
  for (const auto& r : rs)
    rounds.push_back({{"assignment_id", r[0].c_str()}, {"housekeeper", r[1].c_str()}, {"flats", json::parse(r[2].c_str())}});
  json jobs = json::array();
  auto js = tx.exec_params(
      "select coalesce(f.name, b.label, ''), coalesce(p.full_name, ''), j.progress, coalesce(j.admin_note, '') "
      "from public.maintenance_jobs j left join public.flats f on f.id = j.flat_id "
      "left join public.flat_options b on b.id = j.building_option_id "
      "left join public.profiles p on p.id = j.handyman_id where j.work_date = $1::date order by j.sort_order",
      day);
  for (const auto& r : js)
    jobs.push_back({{"place", r[0].c_str()}, {"handyman", r[1].c_str()}, {"progress", r[2].c_str()}, {"note", r[3].c_str()}});
  return {{"day", day}, {"rounds", rounds}, {"jobs", jobs}};
}

// Builds the proposal from the round as the caller reads it now; {"ok": false} when the order does
// not name exactly that round's flats.
json proposeReorder(pqxx::work& tx, const json& args) {
  // Compared as text in the query, so an id that is no uuid gives no rows, and an empty round is
  // refused at the end.
  const std::string round = args.value("assignment_id", "");
  auto rs = tx.exec_params(
      "select af.id::text, coalesce(f.name, b.label, ''), coalesce(p.full_name, '') "
      "from public.assignment_flats af join public.daily_assignments da on da.id = af.assignment_id "
      "left join public.profiles p on p.id = da.housekeeper_id left join public.flats f on f.id = af.flat_id "
      "left join public.flat_options b on b.id = af.building_option_id "
      "where af.assignment_id::text = $1 order by af.sort_order",
      round);
  // The flats not yet placed in the new order, by id. Each one named is struck off, so the map
  // must be empty when the order is complete.
  std::map<std::string, std::string> names;
  json before = json::array();
  std::string housekeeper;
  for (const auto& r : rs) {
    names[r[0].c_str()] = r[1].c_str();
    housekeeper = r[2].c_str();
    before.push_back({{"assignment_flat_id", r[0].c_str()}, {"flat", r[1].c_str()}});
  }
  json after = json::array();
  if (args.contains("order") && args["order"].is_array()) {
    for (const auto& id : args["order"]) {
      // With flats A, B and C, the order B, A, A fails here at the second A, which is already
      // struck off. The order B, A passes the loop but leaves C in the map and is refused after
      // it. A missing or non-array order leaves all of them and is refused the same way.
      if (!id.is_string() || !names.count(id.get<std::string>())) return {{"ok", false}};
      after.push_back({{"assignment_flat_id", id}, {"flat", names[id.get<std::string>()]}});
      names.erase(id.get<std::string>());
    }
  }
  if (before.empty() || !names.empty()) return {{"ok", false}};
  // Both orders go into the proposal, so the member can compare them; before is the order stored
  // at this moment.
  return {{"ok", true},   {"kind", "reorder_round"},      {"title", housekeeper}, {"housekeeper", housekeeper},
          {"summary", ""}, {"assignment_id", round}, {"before", before},     {"after", after}};
}

// What the model's stream gave in one round.
struct Turn {
  // The text of this one round. It becomes the answer only when the round has no calls.
  std::string text;
  std::map<int, json> calls;  // by index: {"id", "name", "arguments"}
  // Set by a finish_reason in the stream; streamTurn takes either that or "[DONE]" as proof that
  // the answer is whole.
  bool finished = false;
};

// Not derived from std::exception, so ask catches it separately. It carries no detail: an
// unreachable endpoint, a refusal, a time-out and a lost client all end as "host".
struct ModelFailure {};

// One streamed chat completion; every delta of text goes to `onText` as it arrives. Throws
// ModelFailure when the endpoint cannot be reached, refuses, goes quiet or breaks off.
template <class Stream>
Turn streamTurn(Stream& stream, asio::io_context& ioc, const ModelConfig& cfg, const json& body,
                const std::function<bool(const std::string&)>& onText) {
  auto& lowest = beast::get_lowest_layer(stream);
  const auto idle = std::chrono::seconds(cfg.idleSeconds);
  // Runs the one operation just started until its handler has stored the result in ec. The restart
  // is needed because an io_context that ran out of work is stopped, and another run() would
  // return at once without doing anything.
  auto run = [&](beast::error_code& ec) {
    ioc.restart();
    ioc.run();
    if (ec) throw ModelFailure{};
  };
  http::request<http::string_body> req{http::verb::post, cfg.basePath + "/chat/completions", 11};
  req.set(http::field::host, cfg.host);
  req.set(http::field::content_type, "application/json");
  req.set(http::field::accept, "text/event-stream");
  if (!cfg.key.empty()) req.set(http::field::authorization, "Bearer " + cfg.key);
  req.body() = body.dump();
  req.prepare_payload();
  beast::error_code ec;
  // The time limit of a tcp_stream works only for asynchronous operations, which is why each step
  // here is started as one and then waited for.
  lowest.expires_after(idle);
  http::async_write(stream, req, [&](beast::error_code e, size_t) { ec = e; });
  run(ec);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // No limit, given as the largest one: this Beast reads "none" as smaller than any Content-Length
  // and refuses every answer framed by one (chunked and until-close answers count down instead).
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  lowest.expires_after(idle);
  http::async_read_header(stream, buffer, parser, [&](beast::error_code e, size_t) { ec = e; });
  run(ec);
  // Redirects are not followed: a status from 300 up counts as a refusal, and its body is not
  // read.
  if (parser.get().result_int() >= 300) throw ModelFailure{};

  Turn turn;
  bool sawDone = false;
  // Takes only complete lines and leaves the rest in pending. If one read ends in the middle of a
  // "data:" line, the half stays there until a later read brings its newline.
  auto takeLines = [&](std::string& pending) {
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("data:", 0) != 0) continue;
      std::string data = line.substr(5);
      // "data: [DONE]" and "data:[DONE]" come out alike. Nothing but spaces leaves an empty text,
      // which the parse below discards.
      data.erase(0, data.find_first_not_of(' '));
      if (data == "[DONE]") {
        sawDone = true;
        continue;
      }
      // Parsed without exceptions: broken JSON gives a discarded value, which is no object, so the
      // line is skipped and the stream goes on.
      json chunk = json::parse(data, nullptr, false);
      if (!chunk.is_object() || !chunk.contains("choices") || !chunk["choices"].is_array() || chunk["choices"].empty())
        continue;
      const json& choice = chunk["choices"][0];
      if (choice.contains("finish_reason") && choice["finish_reason"].is_string()) turn.finished = true;
      if (!choice.contains("delta") || !choice["delta"].is_object()) continue;
      const json& delta = choice["delta"];
      if (delta.contains("content") && delta["content"].is_string()) {
        const std::string piece = delta["content"].get<std::string>();
        if (!piece.empty()) {
          turn.text += piece;
          // The client can no longer be written to. Throwing unwinds askModel, which closes the
          // connection, so the model is not read to the end for nobody.
          if (!onText(piece)) throw ModelFailure{};
        }
      }
      if (delta.contains("tool_calls") && delta["tool_calls"].is_array()) {
        for (const auto& tc : delta["tool_calls"]) {
          // A call arrives in pieces that share an index: usually the id and name first, then
          // fragments of the arguments, such as {"day": followed by the date and the closing
          // brace. The pieces are joined as text, and only ask parses them, once the turn is
          // complete. The map keeps the calls in index order.
          json& call = turn.calls[tc.value("index", 0)];
          if (call.is_null()) call = {{"id", ""}, {"name", ""}, {"arguments", ""}};
          if (tc.contains("id") && tc["id"].is_string()) call["id"] = tc["id"];
          if (tc.contains("function") && tc["function"].is_object()) {
            const json& fn = tc["function"];
            if (fn.contains("name") && fn["name"].is_string())
              call["name"] = call["name"].get<std::string>() + fn["name"].get<std::string>();
            if (fn.contains("arguments") && fn["arguments"].is_string())
              call["arguments"] = call["arguments"].get<std::string>() + fn["arguments"].get<std::string>();
          }
        }
      }
    }
  };
  std::string pending;
  while (!parser.is_done()) {
    // Renewed before every read, so the limit is on silence, not on the whole answer: with 60
    // seconds, an answer may take minutes as long as something arrives within each 60.
    lowest.expires_after(idle);
    http::async_read_some(stream, buffer, parser, [&](beast::error_code e, size_t) { ec = e; });
    ioc.restart();
    ioc.run();
    // This code only says that the parser's space for the body is used up. The lines below empty
    // the body, so the next pass can go on.
    if (ec == http::error::need_buffer) ec = {};
    if (ec) throw ModelFailure{};
    // The body is moved out after every read, so that text reaches the member as it comes and the
    // parser does not gather the whole answer.
    pending += parser.get().body();
    parser.get().body().clear();
    takeLines(pending);
  }
  // A stream that ended without saying it was finished was cut off.
  if (!turn.finished && !sawDone) throw ModelFailure{};
  return turn;
}

// Opens a new connection for each turn and blocks the calling thread until the turn is over. The
// io_context belongs to this call alone, so run() drives nothing but this exchange.
Turn askModel(const ModelConfig& cfg, const json& body, const std::function<bool(const std::string&)>& onText) {
  asio::io_context ioc;
  beast::error_code ec;
  asio::ip::tcp::resolver resolver(ioc);
  auto found = resolver.resolve(cfg.host, cfg.port, ec);
  if (ec) throw ModelFailure{};
  if (!cfg.tls) {
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(cfg.idleSeconds));
    stream.async_connect(found, [&](beast::error_code e, const auto&) { ec = e; });
    ioc.run();
    if (ec) throw ModelFailure{};
    return streamTurn(stream, ioc, cfg, body, onText);
  }
  asio::ssl::context tls(asio::ssl::context::tls_client);
  // The server's certificate must lead to an authority in the system's store and, through the
  // callback below, be issued for cfg.host. Both have to be set before the handshake, where they
  // are applied.
  tls.set_default_verify_paths();
  tls.set_verify_mode(asio::ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(ioc, tls);
  // Sends the host name in the handshake, so that a server with several names can choose the
  // matching certificate. It returns 0 on failure.
  if (!SSL_set_tlsext_host_name(stream.native_handle(), cfg.host.c_str())) throw ModelFailure{};
  stream.set_verify_callback(asio::ssl::host_name_verification(cfg.host));
  // This one limit spans connecting and the handshake together; streamTurn sets a new one before
  // its first write.
  beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(cfg.idleSeconds));
  beast::get_lowest_layer(stream).async_connect(found, [&](beast::error_code e, const auto&) { ec = e; });
  ioc.run();
  if (ec) throw ModelFailure{};
  stream.async_handshake(asio::ssl::stream_base::client, [&](beast::error_code e) { ec = e; });
  ioc.restart();
  ioc.run();
  if (ec) throw ModelFailure{};
  return streamTurn(stream, ioc, cfg, body, onText);
}

// What ask settles before the stream begins, copied into the callback that writes the answer.
struct Prepared {
  std::string conversationId;
  std::string messageId;
  json history;  // earlier turns of the conversation, oldest first
};

// Works in two stages. Checks, conversation and question are dealt with first, and a refusal there
// is an ordinary reply with a status. The model is asked in the callback given to sseReply, where
// a failure can only be told as an "error" line.
Response ask(FunctionCall& call) {
  if (auto refused = refuseUnlessMember(call)) return *refused;
  std::optional<std::string> message, conversation;
  json context;
  try {
    message = bodyText(call.body, "message");
    conversation = bodyText(call.body, "conversation_id");
  } catch (const BadField&) {
    return errorReply(400, "bad_request");
  }
  if (call.body.is_object() && call.body.contains("context")) context = call.body["context"];
  // Missing, blank and overlong questions all get the same answer, before a connection is taken
  // from the pool.
  if (!message || message->find_first_not_of(" \t\r\n") == std::string::npos || message->size() > kMaxQuestion)
    return errorReply(400, "bad_request");

  Prepared prep;
  std::string org;
  {
    // The block gives the connection back before the model is asked, so a slow answer does not
    // hold a place in the pool. A return before the commit rolls everything back, leaving no
    // conversation or question behind.
    auto lease = call.ctx.pool->acquire();
    pqxx::work tx(*lease);
    actAsService(tx, call.ctx);
    // The left join keeps the profile's row when there is no active membership; the role test is
    // then null and coalesce makes it false.
    auto who = tx.exec_params(
        "select p.org_id::text, coalesce(m.role in ('admin', 'manager'), false) from public.profiles p "
        "left join public.org_memberships m on m.org_id = p.org_id and m.user_id = p.id and m.active "
        "where p.id = $1::uuid and p.active and p.removed_at is null",
        call.caller.userId);
    if (who.empty() || who[0][0].is_null() || !who[0][1].as<bool>()) return errorReply(403, "role");
    org = who[0][0].c_str();
    // Nothing of the organisation goes to the outside service before the member agreed to this version.
    auto agreed = tx.exec_params(
        "select 1 from public.policy_acceptances where org_id = $1::uuid and user_id = $2::uuid "
        "and doc = 'ai_assistant' and version = $3",
        org, call.caller.userId, std::string(kConsentVersion));
    if (agreed.empty()) return errorReply(403, "consent");
    // Still "host" to every reader; the detail lets the app say there is no model rather than a fault.
    if (!modelConfig()) return jsonReply(503, nlohmann::json{{"error", "host"}, {"detail", "not_configured"}});

    if (conversation) {
      // The service role is in force here, so the query itself ties the conversation to this
      // member and organisation. Someone else's conversation and an unknown id both give 404.
      auto own = tx.exec_params(
          "select 1 from public.assistant_conversations where id::text = $1 and user_id = $2::uuid and org_id = $3::uuid",
          *conversation, call.caller.userId, org);
      if (own.empty()) return errorReply(404, "not_found");
      prep.conversationId = *conversation;
      // The inner query takes the newest 20 messages, the outer one puts them back in order of
      // time. Failed answers are left out. This must run before the question is inserted, or the
      // model would get it twice.
      auto earlier = tx.exec_params(
          "select role, content from (select role, content, created_at from public.assistant_messages "
          "where conversation_id = $1::uuid and error is null order by created_at desc limit 20) m order by created_at",
          prep.conversationId);
      prep.history = json::array();
      for (const auto& r : earlier) prep.history.push_back({{"role", r[0].c_str()}, {"content", r[1].c_str()}});
    } else {
      const bool report = context.is_object() && context.value("kind", "") == "report";
      // A new conversation takes its title from the first 80 characters of the trimmed question.
      prep.conversationId = tx.exec_params(
                                  "insert into public.assistant_conversations (org_id, user_id, kind, title) "
                                  "values ($1::uuid, $2::uuid, $3, left(btrim($4), 80)) returning id::text",
                                  org, call.caller.userId, std::string(report ? "report" : "chat"), *message)[0][0]
                                  .c_str();
      prep.history = json::array();
    }
    // Stored as the member typed it and committed before the model is asked, so the question
    // remains even when no answer comes.
    tx.exec_params(
        "insert into public.assistant_messages (conversation_id, org_id, user_id, role, content) "
        "values ($1::uuid, $2::uuid, $3::uuid, 'user', $4)",
        prep.conversationId, org, call.caller.userId, *message);
    // Chosen now so that the "meta" line can name the answer's id before the answer exists; the
    // row is inserted under the same id at the end.
    prep.messageId = tx.exec("select gen_random_uuid()::text")[0][0].c_str();
    tx.commit();
  }

  // The line about the report's day goes only to the model, not into the stored message.
  std::string question = *message;
  if (context.is_object() && context.value("kind", "") == "report" && context.contains("day") && context["day"].is_string())
    question = "(About the day report of " + context["day"].get<std::string>() + ")\n" + question;

  // The answer is written after this call returns: keep only what outlives the request.
  Context* ctx = &call.ctx;
  const std::string user = call.caller.userId;
  return sseReply([ctx, user, prep, org, question](SseWriter& out) {
    out.sendJson({{"type", "meta"}, {"conversation_id", prep.conversationId}, {"message_id", prep.messageId}});
    // Read again from the environment. The dereference relies on the check that answered 503
    // above.
    const ModelConfig cfg = *modelConfig();
    json messages = json::array();
    messages.push_back({{"role", "system"},
                        {"content",
                         "You are the assistant of a small cleaning and property-care business, talking to one of "
                         "its office staff. Answer briefly from the organisation's data, which the tools read. "
                         "Changes are only proposed; the member approves them."}});
    for (const auto& m : prep.history) messages.push_back(m);
    messages.push_back({{"role", "user"}, {"content", question}});

    std::string text;
    json proposal;
    std::optional<std::string> error;
    bool clientGone = false;
    auto onText = [&](const std::string& piece) {
      // The only place where a lost client is noticed; results of the other sendJson calls are not
      // looked at.
      if (!out.sendJson({{"type", "delta"}, {"text", piece}})) clientGone = true;
      return !clientGone;
    };
    try {
      // Each pass sends the whole exchange so far. A turn without calls is the answer; otherwise
      // the tools' results are added and the model is asked again.
      for (int round = 0;; ++round) {
        json body{{"model", cfg.model}, {"messages", messages}, {"stream", true}};
        if (round < kMaxRounds) body["tools"] = toolList();
        Turn turn = askModel(cfg, body, onText);
        if (turn.calls.empty()) {
          text = turn.text;
          break;
        }
        // Past the last round the model was offered no tools; asking again would never end.
        if (round >= kMaxRounds) throw ModelFailure{};
        // This text has already gone out as deltas, but it belonged to a turn that went on to use
        // tools and is not part of the final answer. The "reset" line tells the app so.
        if (!turn.text.empty()) out.sendJson({{"type", "reset"}});
        json asked = json::array();
        for (const auto& [index, c] : turn.calls)
          asked.push_back({{"id", c["id"]}, {"type", "function"},
                           {"function", {{"name", c["name"]}, {"arguments", c["arguments"]}}}});
        // The assistant's calls must come before their results, and each result below repeats the
        // id of its call; the protocol pairs them that way.
        messages.push_back({{"role", "assistant"}, {"content", turn.text}, {"tool_calls", asked}});
        for (const auto& [index, c] : turn.calls) {
          const std::string name = c["name"].get<std::string>();
          out.sendJson({{"type", "tool"}, {"name", name}});
          json args = json::parse(c["arguments"].get<std::string>(), nullptr, false);
          // Arguments that are no JSON object become an empty one, because value() throws on
          // anything else. The tool then sees them as missing.
          if (!args.is_object()) args = json::object();
          json result;
          try {
            // Each call has its own connection and transaction: a failed query spoils only that
            // tool's result, and nothing is held while the model thinks.
            auto lease = ctx->pool->acquire();
            pqxx::work tx(*lease);
            actAsCaller(tx, *ctx, user);
            if (name == "day_work") {
              result = dayWork(tx, args);
            } else if (name == "propose_reorder_round") {
              json made = proposeReorder(tx, args);
              // A later valid proposal replaces an earlier one, so an answer carries at most one.
              // A refused attempt leaves the earlier one in place. The model learns only whether
              // it was accepted.
              if (made.value("ok", false)) proposal = made;
              result = made.value("ok", false) ? json{{"ok", true}, {"note", "Shown to the member for approval."}}
                                               : json{{"ok", false}, {"error", "That order does not match the round."}};
            } else if (name == "find_flats") {
              result = findFlats(tx, args);
            } else if (name == "handymen") {
              result = handymen(tx);
            } else if (name == "search_guides") {
              result = searchGuides(tx, args);
            } else if (name == "propose_create_jobs") {
              json made = proposeJobs(tx, args);
              if (made.value("ok", false)) proposal = made;
              result = made.value("ok", false) ? json{{"ok", true}, {"note", "Shown to the member for approval."}}
                                               : json{{"ok", false}, {"error", "A flat, a handyman or a day is not right."}};
            } else {
              result = {{"error", "unknown tool"}};
            }
            tx.commit();
          } catch (const std::exception&) {
            // The model gets a plain sentence instead of the database's message and can still
            // answer or try something else.
            result = {{"error", "The data could not be read."}};
          }
          messages.push_back({{"role", "tool"}, {"tool_call_id", c["id"]}, {"content", result.dump()}});
        }
      }
    } catch (const ModelFailure&) {
      // text is set only by a finished turn, so a failed answer is stored with empty content and
      // its error, and stays out of later history.
      error = "host";
    } catch (const std::exception&) {
      error = "host";
    }

    // Runs even when the client has gone or the model failed, so the outcome is on record under
    // the announced id.
    try {
      auto lease = ctx->pool->acquire();
      pqxx::work tx(*lease);
      actAsService(tx, *ctx);
      tx.exec_params(
          "insert into public.assistant_messages (id, conversation_id, org_id, user_id, role, content, proposal, error) "
          "values ($1::uuid, $2::uuid, $3::uuid, $4::uuid, 'assistant', $5, $6::jsonb, $7)",
          prep.messageId, prep.conversationId, org, user, text,
          proposal.is_null() ? std::optional<std::string>() : std::optional<std::string>(proposal.dump()), error);
      tx.exec_params("update public.assistant_conversations set updated_at = now() where id = $1::uuid",
                     prep.conversationId);
      tx.commit();
    } catch (const std::exception&) {
      // An answer that could not be stored is reported as an error, not as "done". An error
      // already set is kept.
      if (!error) error = "host";
    }
    if (clientGone) return;
    if (error) {
      out.sendJson({{"type", "error"}, {"code", *error}});
      return;
    }
    // Carries the full text again, so the app need not rely on the deltas it has put together.
    json done{{"type", "done"}, {"text", text}, {"suggestions", json::array()}, {"sources", json::array()}};
    if (!proposal.is_null()) done["proposal"] = proposal;
    out.sendJson(done);
  });
}

}  // namespace

void registerAiAssistant(Registry& r) { r.add("ai-assistant", ask); }

}  // namespace gw::functions
