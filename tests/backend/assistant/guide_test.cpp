// Guides: the office reads them, admins write them, and the server alone marks a document read.
// "guide-extract" reads the text of a PDF, Word and Excel file that the test makes itself.
#include <cstdio>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/backend/storage/test_gateway.h"

namespace guide_tests {

using nlohmann::json;
using pobitest::superuserValue;
using pobitest::TestMember;

// These three strings are used twice per stored file, as the Content-Type of the upload and as
// `mime` in the `guide_files` row, so both sides name the same kind.
const std::string kPdf = "application/pdf";
const std::string kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const std::string kXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A one-page PDF that writes each line in Helvetica.
std::string pdfWith(const std::vector<std::string>& lines) {
  // Text starts at (20, 200) and each T* moves down by the leading of 16, so lines land at 200,
  // 184, 168 and so on; on a page 240 high the thirteenth sits at 8 and a later one falls off the
  // page. Lines go between the parentheses unescaped, so they must hold no backslash or unbalanced
  // parenthesis. With no lines the stream is valid but draws nothing, which the "PDF without text"
  // case relies on.
  std::string content = "BT /F1 14 Tf 20 200 Td 16 TL";
  for (const auto& l : lines) content += " (" + l + ") Tj T*";
  content += " ET";
  // Position decides the object number: the entry at index i is written as object i + 1. The
  // references inside ("2 0 R", "4 0 R", "5 0 R") count on this order, so inserting or moving an
  // entry means renumbering them. /Length covers the content alone, not the newlines around it.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 240] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the first digit of "N 0 obj". The first
    // offset is 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The table has one entry more than there are objects, because entry 0 is the head of the free
  // list. Five objects give "0 6".
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char entry[32];
    // A cross-reference entry is exactly 20 bytes, since readers may seek to it by number: 10
    // digits, a space, 5 digits, a space, the letter, a space and the newline. The space before
    // the newline is part of that count.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Zip fields are little-endian whatever the machine, so the low byte goes first: 0x1234 becomes 34
// 12. `put32` builds on this by writing the low half before the high half.
void put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void put32(std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// A zip of the given members; every other one deflated, as office programs do.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out, directory;
  int n = 0;
  for (const auto& [name, data] : members) {
    // The counter is even for the first, third and fifth member, so those are deflated and the
    // rest are stored. In `docx` the document itself is therefore stored, while in `xlsx` the
    // shared strings and sheet2 are deflated and sheet10 is stored; together they exercise both
    // methods.
    const bool deflated = n++ % 2 == 0;
    std::string packed = data;
    if (deflated) {
      z_stream zs{};
      // Negative window bits make zlib write a raw deflate stream without its own header and
      // checksum, which is what a zip member holds.
      deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      // `deflateBound` gives room for the worst case, so the single call with Z_FINISH below can
      // complete without a loop. The buffer is then cut to `total_out`; left at full size, it
      // would carry trailing zeros and a wrong packed size.
      packed.assign(deflateBound(&zs, data.size()), '\0');
      zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
      zs.avail_in = uInt(data.size());
      zs.next_out = reinterpret_cast<Bytef*>(packed.data());
      zs.avail_out = uInt(packed.size());
      deflate(&zs, Z_FINISH);
      packed.resize(zs.total_out);
      deflateEnd(&zs);
    }
    // The checksum is of the unpacked data, also for a deflated member.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    // The directory must point at the member's local header, so the position is noted before that
    // header is appended.
    const uint32_t at = uint32_t(out.size());
    // These 26 bytes, from the needed version to the length of the extra field, are the same in
    // the local header and in the directory entry, so they are built once. The directory entry
    // only has one more field in front, the version that made it, and more fields behind.
    std::string head;
    put16(head, 20), put16(head, 0), put16(head, deflated ? 8 : 0), put16(head, 0), put16(head, 0);
    put32(head, crc), put32(head, uint32_t(packed.size())), put32(head, uint32_t(data.size()));
    put16(head, uint32_t(name.size())), put16(head, 0);
    out += "PK\x03\x04" + head + name + packed;
    directory += "PK\x01\x02";
    put16(directory, 20);
    directory += head;
    // Comment length, disk number, internal and external attributes are all zero; the last field
    // is the offset of the local header.
    put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0), put32(directory, at);
    directory += name;
  }
  // The end record needs the directory's start, which is the size of the archive before the
  // directory is added.
  const uint32_t dirAt = uint32_t(out.size());
  out += directory + "PK\x05\x06";
  // Both disk numbers are zero, then the member count appears twice, for this disk and in total.
  // Size and offset of the directory follow, and the closing zero says there is no archive
  // comment.
  put16(out, 0), put16(out, 0), put16(out, uint32_t(members.size())), put16(out, uint32_t(members.size()));
  put32(out, uint32_t(directory.size())), put32(out, dirAt), put16(out, 0);
  return out;
}

// The second paragraph is split into runs that must be joined without a break, keep the space
// before the code and have the entity decoded: "Key safe & code: 4321". The field instruction PAGE
// is not text and must not show up in the result.
std::string docx() {
  return zipOf({{"[Content_Types].xml", "<Types/>"},
                {"word/document.xml",
                 R"(<?xml version="1.0"?><w:document xmlns:w="urn:w"><w:body>)"
                 R"(<w:p><w:r><w:t>Bins go out on Tuesday</w:t></w:r></w:p>)"
                 R"(<w:p><w:r><w:t xml:space="preserve">Key safe &amp; code: </w:t></w:r><w:r><w:t>4321</w:t></w:r>)"
                 R"(<w:r><w:instrText>PAGE</w:instrText></w:r></w:p></w:body></w:document>)"}});
}

// Cells of type "s" hold an index into the shared strings: B2 has 3, whose two runs join to
// "SeaView5G". C2 must give its stored value 2, not its formula, so the second row reads "Rose 4",
// "SeaView5G", "2" with tabs between. sheet10 comes before sheet2 both in the archive and
// alphabetically, so the expected order, sheet2 first, only comes out when sheets are sorted by
// number.
std::string xlsx() {
  return zipOf({{"xl/sharedStrings.xml",
                 R"(<sst><si><t>Flat</t></si><si><t>Wifi</t></si><si><t>Rose 4</t></si>)"
                 R"(<si><r><t>Sea</t></r><r><t>View5G</t></r></si></sst>)"},
                {"xl/worksheets/sheet10.xml",
                 R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Last sheet</t></is></c></row>)"
                 R"(</sheetData></worksheet>)"},
                {"xl/worksheets/sheet2.xml",
                 R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                 R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2" t="s"><v>3</v></c><c r="C2"><f>1+1</f><v>2</v></c>)"
                 R"(</row></sheetData></worksheet>)"}});
}

class Guides : public ::testing::Test {
 protected:
  // One gateway serves all tests of the suite, so they share its state; each test makes
  // organisations of its own to stay apart.
  static void SetUpTestSuite() { gw_ = new storagetest::TestGateway(); }
  static void TearDownTestSuite() { delete gw_; }

  // The answer is returned unchecked, because callers use this both for uploads that must succeed
  // and for ones that must be refused.
  static pobitest::HttpResponse upload(const TestMember& m, const std::string& path, const std::string& mime,
                                       const std::string& bytes) {
    return gw_->send("POST", "/storage/v1/object/guide/" + path,
                     storagetest::callerHeaders(m.token, {{"Content-Type", mime}}), bytes);
  }
  static pobitest::HttpResponse extract(const TestMember& m, const json& body) {
    return gw_->send("POST", "/functions/v1/guide-extract",
                     storagetest::callerHeaders(m.token, {{"Content-Type", "application/json"}}), body.dump());
  }
  // Stores the object and its row as the admin; answers the row's id.
  static std::string fileOf(const pobitest::TestOrg& org, const TestMember& admin, const std::string& name,
                            const std::string& mime, const std::string& bytes) {
    // The counter keeps paths apart even when a name repeats, and the "org" folder is the one for
    // files that belong to no flat. The first file of an organisation could be "<org
    // id>/org/1-manual.pdf".
    const std::string path = org.id + "/org/" + std::to_string(++made_) + "-" + name;
    EXPECT_EQ(upload(admin, path, mime, bytes).status, 200) << name;
    auto row = admin.client().post("guide_files?select=id", {{"storage_path", path}, {"name", name}, {"mime", mime},
                                                             {"size_bytes", bytes.size()}},
                                   {{"Prefer", "return=representation"}});
    EXPECT_EQ(row.status, 201) << row.body;
    // `at` throws when the insert returned no row, so a failed setup ends the test here instead of
    // passing on an empty id.
    return row.json().at(0).at("id").get<std::string>();
  }
  static storagetest::TestGateway* gw_;
  static int made_;
};
storagetest::TestGateway* Guides::gw_ = nullptr;
int Guides::made_ = 0;

// Written as the superuser, so no member's rights matter to the setup. The id is drawn first in
// order to be returned without reading the row back.
std::string flatOf(const std::string& org, const std::string& name) {
  const std::string id = superuserValue("select gen_random_uuid()::text");
  pobitest::asSuperuser("insert into public.flats (id, org_id, name) values ($1, $2, $3)", {id, org, name});
  return id;
}

// Expects 200 even where the count is 0: rows a member may not see are left out of the list, and
// the request itself is not refused.
size_t rowsOf(const TestMember& m, const std::string& query) {
  auto r = m.client().get(query);
  EXPECT_EQ(r.status, 200) << r.body;
  return r.json().size();
}

TEST_F(Guides, TheOfficeReadsAdminsWriteAndTheServerAloneMarksAFileRead) {
  auto org = pobitest::makeOrg({"admin", "manager", "worker"});
  auto other = pobitest::makeOrg({"admin"});
  const TestMember& ada = org.admin();
  const TestMember& max = org.byRole("manager");
  const TestMember& wes = org.byRole("worker");
  // Rose gets a page and a file, Ash only a link and "Bare 9" nothing, so the flat list below can
  // show all three situations. Rose is inserted before Ash, so a list by name differs from
  // insertion order.
  const std::string rose = flatOf(org.id, "Rose 4");
  const std::string ash = flatOf(org.id, "Ash 1");
  (void)flatOf(org.id, "Bare 9");
  const std::string far = flatOf(other.id, "Far");

  // Admins write; a row names the caller's organisation whatever was sent.
  const auto page = ada.client().post("guide_pages", {{"flat_id", rose}, {"body", "Boiler in the hall"}, {"org_id", other.id}});
  ASSERT_EQ(page.status, 201) << page.body;
  // Without a `flat_id` the page belongs to the office as a whole; it is the second page the
  // manager counts further down.
  ASSERT_EQ(ada.client().post("guide_pages", {{"body", "Office opens at 8"}}).status, 201);
  ASSERT_EQ(ada.client().post("guide_links", {{"flat_id", ash}, {"url", "https://example.com/manual"}, {"title", "  "}}).status, 201);
  EXPECT_EQ(superuserValue("select org_id::text from public.guide_pages where flat_id = $1", {rose}), org.id);
  // A title of blanks only is stored as null, which the query turns into "none".
  EXPECT_EQ(superuserValue("select coalesce(title, 'none') from public.guide_links where flat_id = $1", {ash}), "none");

  struct Refusal {
    const char* what;
    const TestMember* by;
    const char* table;
    json row;
  };
  const std::vector<Refusal> refusals = {
      {"a manager's page", &max, "guide_pages", {{"flat_id", ash}, {"body", "x"}}},
      {"a worker's link", &wes, "guide_links", {{"url", "https://example.com"}}},
      {"a second page for a flat", &ada, "guide_pages", {{"flat_id", rose}, {"body", "again"}}},
      {"a flat of another organisation", &ada, "guide_links", {{"flat_id", far}, {"url", "https://example.com"}}},
      {"a link over http", &ada, "guide_links", {{"url", "http://example.com"}}},
      {"a host without a dot", &ada, "guide_links", {{"url", "https://localhost/x"}}},
      {"a host that ends with a dot", &ada, "guide_links", {{"url", "https://example.com./x"}}},
      {"a link with a space", &ada, "guide_links", {{"url", "https://example.com/a b"}}},
      {"a link of 2001 characters", &ada, "guide_links", {{"url", "https://example.com/" + std::string(1981, 'a')}}},
      {"a title of 121 characters", &ada, "guide_links", {{"url", "https://example.com"}, {"title", std::string(121, 't')}}},
      {"a file outside its folder", &ada, "guide_files",
       {{"storage_path", other.id + "/org/1-a.pdf"}, {"name", "a.pdf"}, {"mime", kPdf}, {"size_bytes", 10}}},
      {"a file in another flat's folder", &ada, "guide_files",
       {{"flat_id", rose}, {"storage_path", org.id + "/" + ash + "/1-a.pdf"}, {"name", "a.pdf"}, {"mime", kPdf}}},
      {"a document over 10 MiB", &ada, "guide_files",
       {{"storage_path", org.id + "/org/1-a.pdf"}, {"name", "a.pdf"}, {"mime", kPdf}, {"size_bytes", 10485761}}},
      {"a video over 25 MiB", &ada, "guide_files",
       {{"storage_path", org.id + "/org/1-a.mp4"}, {"name", "a.mp4"}, {"mime", "video/mp4"}, {"size_bytes", 26214401}}},
      {"another kind of file", &ada, "guide_files",
       {{"storage_path", org.id + "/org/1-a.zip"}, {"name", "a.zip"}, {"mime", "application/zip"}}},
  };
  // Counted in the two organisations only: other tests write guides at the same time.
  const std::string counts =
      "select (select count(*) from public.guide_pages where org_id in ($1, $2)) || '/' || "
      "(select count(*) from public.guide_links where org_id in ($1, $2)) || '/' || "
      "(select count(*) from public.guide_files where org_id in ($1, $2))";
  // At this point it reads "2/1/0". Comparing it again after the loop catches an insert that
  // answers with an error but leaves a row behind.
  const std::string before = superuserValue(counts, {org.id, other.id});
  for (const Refusal& r : refusals) {
    const auto answer = r.by->client().post(r.table, r.row);
    EXPECT_GE(answer.status, 400) << r.what << ": " << answer.body;
  }
  EXPECT_EQ(superuserValue(counts, {org.id, other.id}), before);
  // 2000 characters is still a link.
  EXPECT_EQ(ada.client().post("guide_links", {{"url", "https://example.com/" + std::string(1980, 'a')}}).status, 201);

  // A file starts pending whatever the app says, and only its title changes afterwards.
  auto file = ada.client().post("guide_files?select=id,status",
                                {{"storage_path", org.id + "/" + rose + "/1-m.pdf"}, {"flat_id", rose}, {"name", "m.pdf"},
                                 {"mime", kPdf}, {"size_bytes", 5}, {"status", "ready"}, {"note", " Manual "}},
                                {{"Prefer", "return=representation"}});
  ASSERT_EQ(file.status, 201) << file.body;
  const std::string fileId = file.json().at(0).at("id").get<std::string>();
  EXPECT_EQ(file.json().at(0).at("status"), "pending");
  // The patch answers 204 although two of its three fields are ignored, so the status proves
  // nothing; the query below shows that only the note changed.
  EXPECT_EQ(ada.client().patch("guide_files?id=eq." + fileId, {{"status", "ready"}, {"note", "Boiler manual"},
                                                               {"storage_path", "x/y/z"}}).status, 204);
  EXPECT_EQ(superuserValue("select status || '|' || note || '|' || storage_path from public.guide_files where id = $1", {fileId}),
            "pending|Boiler manual|" + org.id + "/" + rose + "/1-m.pdf");
  // The manager also gets 204, since an update that matches no row is no error. Only reading the
  // note as the superuser shows that nothing was written.
  EXPECT_EQ(max.client().patch("guide_files?id=eq." + fileId, {{"note", "Manager's"}}).status, 204);
  EXPECT_EQ(superuserValue("select note from public.guide_files where id = $1", {fileId}), "Boiler manual")
      << "a manager changes nothing";

  // The office reads; a worker and another organisation read nothing.
  EXPECT_EQ(rowsOf(max, "guide_pages?select=id"), 2u);
  EXPECT_EQ(rowsOf(max, "guide_files?select=id"), 1u);
  for (const TestMember* m : {&wes, &other.admin()}) {
    EXPECT_EQ(rowsOf(*m, "guide_pages?select=id"), 0u) << m->role;
    EXPECT_EQ(rowsOf(*m, "guide_links?select=id"), 0u) << m->role;
    EXPECT_EQ(rowsOf(*m, "guide_files?select=id"), 0u) << m->role;
  }
  // The table of read texts refuses outright, unlike the guide tables above, which answer a worker
  // with an empty list.
  EXPECT_EQ(ada.client().get("guide_file_texts?select=file_id").status, 403) << "the read text is the server's";

  // The flats with anything in their guide, by name, with what each holds; the office only.
  const auto flats = max.client().rpc("guide_flats", json::object());
  ASSERT_EQ(flats.status, 200) << flats.body;
  // The order of the array counts in this comparison, so Ash must precede Rose. "Bare 9" is
  // missing because its guide is empty, and the office's own page and the long link are counted
  // under no flat.
  EXPECT_EQ(flats.json(), json::parse(R"([{"flat_id":")" + ash + R"(","name":"Ash 1","has_page":false,"files":0,"links":1},)"
                                      R"({"flat_id":")" + rose + R"(","name":"Rose 4","has_page":true,"files":1,"links":0}])"));
  EXPECT_EQ(wes.client().rpc("guide_flats", json::object()).json(), json({{"error", "not_allowed"}}));
  EXPECT_EQ(other.admin().client().rpc("guide_flats", json::object()).json(), json::array());
  // A page emptied of text no longer counts.
  EXPECT_EQ(ada.client().patch("guide_pages?flat_id=eq." + rose, {{"body", "  "}}).status, 204);
  // Index 1 is still Rose: its file keeps it in the list although its page no longer counts.
  EXPECT_EQ(max.client().rpc("guide_flats", json::object()).json().at(1).at("has_page"), false);

  // Objects: admins add them in their guide folders; the office reads them; a worker neither.
  const std::string path = org.id + "/" + rose + "/9-note.pdf";
  EXPECT_GE(upload(max, path, kPdf, "x").status, 400) << "a manager";
  EXPECT_GE(upload(wes, path, kPdf, "x").status, 400) << "a worker";
  EXPECT_GE(upload(ada, org.id + "/" + far + "/9-note.pdf", kPdf, "x").status, 400) << "another organisation's flat";
  // Comes after the refused uploads to the same path, so the object read below can only be the
  // admin's.
  ASSERT_EQ(upload(ada, path, kPdf, "x").status, 200);
  const auto read = [&](const TestMember& m) {
    return gw_->send("GET", "/storage/v1/object/authenticated/guide/" + path, storagetest::callerHeaders(m.token)).status;
  };
  EXPECT_EQ(read(max), 200);
  EXPECT_GE(read(wes), 400);
}

TEST_F(Guides, DocumentsAreReadOnTheServerForTheirAdminsOnly) {
  auto org = pobitest::makeOrg({"admin", "manager"});
  const TestMember& ada = org.admin();
  struct Case {
    const char* what;
    std::string name, mime, bytes;
    const char* status;
    const char* text;
  };
  // The damaged files begin like real ones, with "%PDF-1.4" or "PK", so a check of the first bytes
  // alone would not reject them. A well-formed PDF without text also ends as "unreadable", not as
  // "ready" with empty text.
  const std::vector<Case> cases = {
      {"a PDF", "manual.pdf", kPdf, pdfWith({"Boiler under the stairs", "Reset: hold 5 s"}), "ready",
       "Boiler under the stairs\nReset: hold 5 s"},
      {"a Word file", "rules.docx", kDocx, docx(), "ready", "Bins go out on Tuesday\nKey safe & code: 4321"},
      {"an Excel file, sheets in order", "wifi.xlsx", kXlsx, xlsx(), "ready", "Flat\tWifi\nRose 4\tSeaView5G\t2\nLast sheet"},
      {"a damaged PDF", "bad.pdf", kPdf, "%PDF-1.4 nothing else", "unreadable", ""},
      {"a Word file that is no zip", "bad.docx", kDocx, "PK not really", "unreadable", ""},
      {"a PDF without text", "blank.pdf", kPdf, pdfWith({}), "unreadable", ""},
  };
  for (const Case& c : cases) {
    const std::string id = fileOf(org, ada, c.name, c.mime, c.bytes);
    const auto answer = extract(ada, {{"file_id", id}});
    // An unreadable file is still a successful request: the status is 200 and the outcome stands
    // in the body.
    ASSERT_EQ(answer.status, 200) << c.what << ": " << answer.body;
    EXPECT_EQ(answer.json(), json({{"status", c.status}})) << c.what;
    EXPECT_EQ(superuserValue("select status from public.guide_files where id = $1", {id}), c.status) << c.what;
    // The `coalesce` around the inner select turns a missing row into an empty string, so the
    // unreadable cases can be compared with "" like the others.
    EXPECT_EQ(superuserValue("select coalesce((select content from public.guide_file_texts where file_id = $1), '')", {id}),
              c.text)
        << c.what;
  }

  // This file is stored but never successfully extracted, so it must still be "pending" after the
  // refusals.
  const std::string id = fileOf(org, ada, "again.pdf", kPdf, pdfWith({"Hello"}));
  auto stranger = pobitest::makeOrg({"admin"});
  struct Refusal {
    const char* what;
    const TestMember* by;
    json body;
    int status;
  };
  // The manager of the same organisation gets 403, while an admin from elsewhere gets 404, the
  // answer for a file that does not exist for them. A missing or non-text id is a malformed
  // request, 400.
  const std::vector<Refusal> refusals = {
      {"a manager", &org.byRole("manager"), {{"file_id", id}}, 403},
      {"another organisation's admin", &stranger.admin(), {{"file_id", id}}, 404},
      {"no file", &ada, json::object(), 400},
      {"a file id that is not text", &ada, {{"file_id", 7}}, 400},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(extract(*r.by, r.body).status, r.status) << r.what;
  EXPECT_EQ(superuserValue("select status from public.guide_files where id = $1", {id}), "pending") << "nothing read";
  EXPECT_EQ(gw_->send("POST", "/functions/v1/guide-extract", storagetest::callerHeaders(""), json{{"file_id", id}}.dump()).status,
            401);
}

}  // namespace guide_tests
