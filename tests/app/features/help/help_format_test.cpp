// The article body format: steps, tips, paragraphs, labels, front matter and web-only blocks.
#include "app/features/help/data/help_body.h"

#include <gtest/gtest.h>

namespace {

using namespace app;

// A compact picture of blocks: "P[..]", "S3[..]", "T[..]"; spans "t:text" and "l:label".
std::string spansOf(const QList<HelpSpan>& spans) {
  std::string out;
  for (const HelpSpan& s : spans) {
    // The separator goes in only once something stands before it, so a single span has no bar and
    // an empty list gives an empty string.
    if (!out.empty()) out += "|";
    // A span that is not text is taken for a label, and std::get throws if it is neither, so a new
    // span type needs a branch here.
    if (const auto* t = std::get_if<HelpText>(&s)) out += "t:" + t->text.toStdString();
    else out += "l:" + std::get<HelpLabel>(s).text.toStdString();
  }
  return out;
}

std::string shape(const QString& body) {
  std::string out;
  for (const HelpBlock& b : parseHelpBody(body)) {
    if (!out.empty()) out += " ";
    // The number printed after S is the one the parser stored in the step, not a count kept here,
    // so "1. A" and "3. B" show as S1 and S3.
    if (const auto* p = std::get_if<HelpParagraph>(&b)) out += "P[" + spansOf(p->spans) + "]";
    else if (const auto* s = std::get_if<HelpStep>(&b)) out += "S" + std::to_string(s->number) + "[" + spansOf(s->spans) + "]";
    else out += "T[" + spansOf(std::get<HelpTip>(b).spans) + "]";
  }
  return out;
}

TEST(HelpBodyFormat, LinesBecomeStepsTipsAndParagraphs) {
  struct Case {
    const char* what;
    const char* body;
    const char* shape;
  };
  // Many rows are near misses of a marker and must stay paragraphs. One space after the point
  // belongs to the marker, so "1.  Open" keeps the second one in its text. An inline web-only
  // block is cut out alone, which leaves both spaces around it in "Tap  now"; one over whole lines
  // leaves a gap that ends the paragraph. Front matter counts as closed only when a line break
  // follows the closing dashes.
  const std::vector<Case> cases = {
      {"a step", "1. Open it", "S1[t:Open it]"},
      {"an indented step", "   2. Open it", "S2[t:Open it]"},
      {"leading zeros", "01. Open it", "S1[t:Open it]"},
      {"steps are not renumbered", "1. A\n3. B", "S1[t:A] S3[t:B]"},
      {"digits and a point alone", "1.", "P[t:1.]"},
      {"no space after the point", "1.Open", "P[t:1.Open]"},
      {"a parenthesis", "1) Open", "P[t:1) Open]"},
      {"two spaces keep one", "1.  Open", "S1[t: Open]"},
      {"a number too large", "99999999999999999999. Open", "P[t:99999999999999999999. Open]"},
      {"a tip", "> Tip: Save often", "T[t:Save often]"},
      {"a tip marker alone", "> Tip: ", "P[t:> Tip:]"},
      {"a lower-case tip", "> tip: Save", "P[t:> tip: Save]"},
      {"no greater-than sign", "Tip: Save", "P[t:Tip: Save]"},
      {"lines join with a space", "One\ntwo", "P[t:One two]"},
      {"a step ends a paragraph", "Intro\n1. Go", "P[t:Intro] S1[t:Go]"},
      {"a tip ends a paragraph", "Intro\n> Tip: Go", "P[t:Intro] T[t:Go]"},
      {"an empty line ends a paragraph", "One\n\nTwo", "P[t:One] P[t:Two]"},
      {"carriage returns", "One\r\ntwo\r\n\r\n1. Go", "P[t:One two] S1[t:Go]"},
      {"an empty body", "", ""},
      {"front matter goes", "---\ntitle: x\n---\nBody", "P[t:Body]"},
      {"an empty front matter line", "---\n\n---\nBody", "P[t:Body]"},
      {"front matter later stays", "Body\n---\ntitle: x\n---\n", "P[t:Body --- title: x ---]"},
      {"two dashes lines then a closing one", "---\n---\nx\n---\nBody", "P[t:Body]"},
      {"an unclosed front matter", "---\ntitle: x\n---", "P[t:--- title: x ---]"},
      {"an inline web-only block", "Tap {{web-only}}here{{/web-only}} now", "P[t:Tap  now]"},
      {"a web-only block over lines", "One\n{{web-only}}\nweb\n{{/web-only}}\nTwo", "P[t:One] P[t:Two]"},
      {"an unclosed web-only marker", "A {{web-only}} b", "P[t:A {{web-only}} b]"},
  };
  // EXPECT_EQ carries on after a failure, so every row is run and the failing one is named by its
  // first field.
  for (const Case& c : cases) EXPECT_EQ(shape(QString::fromUtf8(c.body)), c.shape) << c.what;
}

TEST(HelpBodyFormat, TwoStarsMarkLabels) {
  struct Case {
    const char* what;
    const char* text;
    const char* spans;
  };
  // Each pair of stars switches between text and label, and an empty stretch gives no span: "****"
  // opens and closes with nothing between. Spaces beside a marker stay with the text, as in "Tap
  // ".
  const std::vector<Case> cases = {
      {"a word between markers", "Tap **Save** now", "t:Tap |l:Save|t: now"},
      {"a label alone", "**Save**", "l:Save"},
      {"one marker: the rest is a label", "Tap **Save now", "t:Tap |l:Save now"},
      {"four stars give nothing", "****", ""},
      {"the close mark", "Tap **✕**", "t:Tap |l:✕"},
  };
  for (const Case& c : cases) EXPECT_EQ(spansOf(parseHelpSpans(QString::fromUtf8(c.text))), c.spans) << c.what;
  // The block itself survives without spans, so whoever draws a paragraph must cope with an empty
  // one; an empty body, by contrast, gives no block at all.
  EXPECT_EQ(shape(QStringLiteral("****")), "P[]") << "a paragraph of only markers is empty";
}

TEST(HelpBodyFormat, TipsComeAfterEverythingElseWhenShown) {
  // The parse keeps the text's order; the view shows tips last (checked on the page's test).
  EXPECT_EQ(shape(QStringLiteral("1. A\n> Tip: T\n2. B")), "S1[t:A] T[t:T] S2[t:B]");
}

}  // namespace
