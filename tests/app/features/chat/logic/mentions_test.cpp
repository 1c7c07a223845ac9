/*
 * Checks how @mentions are found in a message, shown as segments, completed while typing and
 * ranked as candidates, plus the stack that collects ids. Most tests share the members from
 * team(), whose order matters: some expectations index into it, and members of equal name come out
 * in list order. Reading a finished text and completing a half-typed one are separate paths: the
 * first matches whole names against the members, the second looks just at the text before the
 * caret.
 */
#include "app/features/chat/logic/mention_stack.h"
#include "app/features/chat/logic/mentions.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace mentions_test {

using app::MentionFieldValue;
using app::Profile;

// A null string leaves its key out of the row, whereas a blank one such as "   " is written. That
// lets the tests tell a member without a name from one whose name is only spaces.
Profile member(const QString& id, const QString& username, const QString& fullName) {
  QJsonObject row{{"id", id}, {"org_id", "o1"}};
  if (!username.isNull()) row.insert("username", username);
  if (!fullName.isNull()) row.insert("full_name", fullName);
  return Profile::fromJson(row);
}

// anna (username), Anna Maria (full name), two Sam Lees, one known only by "all", one with nothing.
const QList<Profile>& team() {
  // Built on the first call and shared afterwards, so the reference stays valid. Adding or moving
  // a member changes the ids expected for "@all" and the entries read by index.
  static const QList<Profile> members{
      member("u-anna", "anna", QString()),     member("u-am", QString(), "Anna Maria"),
      member("u-sam1", "saml", " Sam Lee "),   member("u-sam2", QString(), "Sam Lee"),
      member("u-blank", QString(), "   "),     member("u-bo", "bo", "Bø Ørsted"),
  };
  return members;
}

TEST(ChatMentions, IdsOfATextTable) {
  struct Case {
    const char* text;
    bool everyone;
    QStringList want;
  };
  // The last argument of mentionedIds is the writer's own id. It is left out of what "@all"
  // yields, yet naming that member directly still counts, as "@sam lee" shows. A name held by two
  // members gives both ids, and repeating it adds no duplicates.
  const Case cases[] = {
      {"no at sign", true, {}},
      {"mail@anna here", true, {}},
      {"@@anna", true, {}},
      {"@Anna Maria, hi", true, {"u-am"}},
      {"@annabel", true, {}},
      {"thanks @anna.", true, {}},                 // a full stop continues a username
      {"thanks @anna maria.", true, {"u-am"}},     // but ends a full name
      {"@sam lee and @SAM LEE", true, {"u-sam1", "u-sam2"}},
      {"@anna, @saml!", true, {"u-anna", "u-sam1"}},
      {"hey @Bø Ørstedx", true, {}},               // a letter continues the name
      {"hey @Bø Ørsted", true, {"u-bo"}},
      {"@all come", true, {"u-anna", "u-am", "u-sam2", "u-blank", "u-bo"}},  // everyone but me (u-sam1)
      {"@all come", false, {}},
      {"@all. come", true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::mentionedIds(QString::fromUtf8(c.text), team(), c.everyone, "u-sam1"), c.want) << c.text;
  }
}

TEST(ChatMentions, UsernameAndNameSharingAKeyCountAsName) {
  // One member's username and another's full name lower-case alike: the key is a name, so a full
  // stop after it no longer rejects it.
  const QList<Profile> members{member("a", "kim", QString()), member("b", QString(), "Kim")};
  // One mention yields both members because they share the key "kim".
  EXPECT_EQ(app::mentionedIds("hi @kim.", members, false, "z"), (QStringList{"a", "b"}));
  EXPECT_TRUE(app::mentionsEveryone("ping @ALL"));
  // An at sign glued to a preceding word starts no mention, for "all" as for a name.
  EXPECT_FALSE(app::mentionsEveryone("x@all"));
}

TEST(ChatMentions, SegmentsJoinBackIntoTheText) {
  using Seg = app::MentionSegment;
  const QList<Profile> withAll{member("u-all", "all", QString()), member("u-anna", "anna", QString())};
  struct Case {
    const char* name;
    QString text;
    QList<Profile> members;
    bool everyone;
    QList<Seg> want;
  };
  // A segment holds one id at most: "*" for everyone, nullopt for plain text. "@Sam Lee" fits two
  // members and takes the first in the list, u-sam1, unlike mentionedIds, which returns both.
  const Case cases[] = {
      {"empty", "", team(), true, {}},
      {"plain", "hello", team(), true, {{"hello", std::nullopt}}},
      {"mention at the start", "@anna hi", team(), true, {{"@anna", "u-anna"}, {" hi", std::nullopt}}},
      {"all and a name", "hi @all and @Sam Lee", team(), true,
       {{"hi ", std::nullopt}, {"@all", "*"}, {" and ", std::nullopt}, {"@Sam Lee", "u-sam1"}}},
      {"all not allowed", "hi @all", team(), false, {{"hi @all", std::nullopt}}},
      {"member named all wins", "@all @anna", withAll, true,
       {{"@all", "u-all"}, {" ", std::nullopt}, {"@anna", "u-anna"}}},
  };
  for (const Case& c : cases) {
    const QList<Seg> got = app::mentionSegments(c.text, c.members, c.everyone);
    EXPECT_EQ(got, c.want) << c.name;
    QString joined;
    for (const Seg& s : got) joined += s.text;
    // Segments must carry every character, spaces and at signs included, in the original order and
    // spelling.
    EXPECT_EQ(joined, c.text) << c.name;
  }
}

TEST(ChatMentions, ActiveQueryAndInsert) {
  struct Case {
    const char* name;
    MentionFieldValue value;
    std::optional<app::MentionQuery> want;
  };
  // A query holds the offset of the at sign, the caret offset and the lower-cased text between
  // them. For "hi @An" with the caret at 6 that is 3, 6 and "an". A query needs a collapsed caret
  // inside the text, so -1 and an offset beyond the length give none.
  const Case cases[] = {
      {"caret after at", {"hi @", 4, 4}, app::MentionQuery{3, 4, ""}},
      {"typed token", {"hi @An", 6, 6}, app::MentionQuery{3, 6, "an"}},
      {"caret inside the text", {"hi @an there", 6, 6}, app::MentionQuery{3, 6, "an"}},
      {"space ends the token", {"hi @an x", 8, 8}, std::nullopt},
      {"glued to a word", {"me@an", 5, 5}, std::nullopt},
      {"selection not collapsed", {"hi @an", 4, 6}, std::nullopt},
      {"no selection", {"hi @an", -1, -1}, std::nullopt},
      {"caret past the end", {"@a", 5, 5}, std::nullopt},
      {"a new line ends the token", {"hi @an\n", 7, 7}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(app::activeMentionQuery(c.value), c.want) << c.name;

  const MentionFieldValue atEnd{"hi @an", 6, 6};
  // The span from 3 to 6 is replaced by "@anna" and a space, so the caret lands at 3 + 5 + 1 = 9.
  EXPECT_EQ(app::insertMention(atEnd, *app::activeMentionQuery(atEnd), "anna"),
            (MentionFieldValue{"hi @anna ", 9, 9}));
  // Here a space already follows the token: no second one is added, but the caret still moves past
  // it to 9.
  const MentionFieldValue before{"hi @an there", 6, 6};
  EXPECT_EQ(app::insertMention(before, *app::activeMentionQuery(before), "anna"),
            (MentionFieldValue{"hi @anna there", 9, 9}));
}

TEST(ChatMentions, CandidatesAndTokens) {
  EXPECT_EQ(app::mentionTokenFor(team()[0]), std::optional<QString>("anna"));
  EXPECT_EQ(app::mentionTokenFor(team()[1]), std::optional<QString>("Anna Maria"));
  // A full name of spaces counts as no name, so this member has no token and is missing from the
  // candidates below.
  EXPECT_EQ(app::mentionTokenFor(team()[4]), std::nullopt);

  // Keeps the order of the list, so the comparisons below check the sorting too.
  auto ids = [](const QList<Profile>& list) {
    QStringList out;
    for (const Profile& p : list) out.append(p.id());
    return out;
  };
  // An empty query offers everyone with a token, by name.
  EXPECT_EQ(ids(app::mentionCandidates("", team())), (QStringList{"u-anna", "u-am", "u-bo", "u-sam1", "u-sam2"}));
  // Matched on the token or on the name, whatever the case.
  EXPECT_EQ(ids(app::mentionCandidates("SAM", team())), (QStringList{"u-sam1", "u-sam2"}));
  // The member's username is "bo", so this match comes from the full name, and from its second
  // word rather than its start.
  EXPECT_EQ(ids(app::mentionCandidates("ørs", team())), (QStringList{"u-bo"}));
  EXPECT_TRUE(app::mentionCandidates("zz", team()).isEmpty());
}

TEST(ChatMentionStack, KeepsFirstPlaceAndDropsHidden) {
  app::MentionStack stack;
  EXPECT_TRUE(stack.isEmpty());
  stack.push("a");
  stack.push("b");
  stack.push("a");
  stack.push("c");
  EXPECT_EQ(stack.ids(), (QStringList{"a", "b", "c"}));
  // The argument lists the hidden ids, so "b" is the one dropped, not the one kept.
  stack.retainNotHidden({"b"});
  stack.remove("a");
  EXPECT_EQ(stack.ids(), QStringList{"c"});
}

}  // namespace mentions_test
