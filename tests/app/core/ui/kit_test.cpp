// The kit's second half: avatars and shortcuts, pills, headers, cards, tips, swipe to remove,
// signature and pause lines.
#include "app/core/auth/auth_providers.h"
#include "app/core/widgets/orders/draft_pieces.h"
#include "app/core/onboarding/pointer_tips.h"
#include "app/core/session/app_providers.h"
#include "app/core/theme/app_motion.h"
#include "app/core/ui/behaviour/drag_scroll.h"
#include "app/core/time/work_clock.h"
#include "app/core/ui/behaviour/pointer_tip.h"
#include "app/core/ui/buttons/dark_glass_pill.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/buttons/pills.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/cards/destination_card.h"
#include "app/core/ui/cards/permission_card.h"
#include "app/core/ui/cards/section_card.h"
#include "app/core/ui/feedback/app_feedback.h"
#include "app/core/ui/feedback/app_haptics.h"
#include "app/core/ui/fields/auth_form_pieces.h"
#include "app/core/ui/fields/keyboard_dismiss.h"
#include "app/core/ui/fields/phone_number_field.h"
#include "app/core/ui/forms/chip_strip.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/core/ui/glyphs/person_avatar.h"
#include "app/core/ui/motion/fold_pieces.h"
#include "app/core/ui/motion/swipe_to_remove.h"
#include "app/core/ui/paint/dark_glass_card.h"
#include "app/core/ui/paint/glass_surface.h"
#include "app/core/ui/paint/shadow_underlay.h"
#include "app/core/ui/pickers/team_shortcuts.h"
#include "app/core/ui/sheets/liquid_glass_sheet.h"
#include "app/core/ui/shell/page_width.h"
#include "app/core/ui/shell/render_lite.h"
#include "app/core/ui/text/styled_text.h"
#include "app/core/ui/workday/day_title.h"
#include "app/core/ui/workday/home_greeting.h"
#include "app/core/ui/workday/not_done_pieces.h"
#include "app/core/ui/workday/pause_lines.h"
#include "app/core/ui/workday/signature_line.h"
#include "app/features/auth/ui/intro_pictures.h"
#include "app/features/auth/ui/sign_in_kit.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/async/clock.h"
#include "platform/ui/desktop.h"

#include <QPlainTextEdit>
#include "platform/prefs/prefs.h"
#include "tests/support/event_wait.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QJsonObject>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace app {
namespace {

const AppLocalizations& texts() { return AppLocalizations::of(); }

// Builds the profile through fromJson, so the tests read roles and flags the way stored data is
// read. The defaults give an active member of organisation o1 who is no housekeeper.
Profile member(const QString& id, const QString& role, bool active = true, bool housekeeper = false,
               const QString& name = QStringLiteral("Ana Sol"), const QString& org = QStringLiteral("o1")) {
  return Profile::fromJson({{"id", id}, {"org_id", org}, {"role", role}, {"active", active},
                            {"is_housekeeper", housekeeper}, {"full_name", name}});
}

// A main button in a holder of its own size, on a page with room: its shadow falls on the page
// below it and is not cut square at the holder's edges; a button that cannot act casts none.
TEST(GlassSheetButtonShadow, FallsPastATightHolderAndGoesWithTheAction) {
  struct Page : QWidget {
    // Plain white gives the shade measure below its zero: whatever is above 0 was painted by the
    // button.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
  } page;
  auto* holder = new QWidget;
  auto* tight = new QVBoxLayout(holder);
  // No margins, so the holder ends exactly where the button does, and a shadow clipped to the
  // holder would show as a hard edge.
  tight->setContentsMargins(0, 0, 0, 0);
  auto* button = new GlassSheetButton({.label = QStringLiteral("Go"), .onPressed = [] {}, .primary = true});
  tight->addWidget(button);
  auto* column = new QVBoxLayout(&page);
  column->setContentsMargins(20, 40, 20, 40);
  column->addWidget(holder);
  page.resize(390, 160);
  page.show();
  pobitest::settleView();
  // Grabs the page anew at each call, so the same lambda also sees the button after its options
  // change. White gives 0, black 255.
  auto shadeAt = [&](QPoint p) { return 255 - page.grab().toImage().pixelColor(p).lightness(); };
  // The height is the pill's own constant and not the widget's height, so the point below is
  // measured from the drawn pill.
  const QRect pill(button->mapTo(&page, QPoint(0, 0)), QSize(button->width(), GlassSheetButton::kHeight));
  const QPoint below(pill.center().x(), pill.bottom() + 8);
  const QPoint corner(pill.left() + 2, pill.top() + 2);  // outside the rounded end
  EXPECT_GT(shadeAt(below), 3) << "the shadow reaches past the holder";
  // The second point lies 4 to the left and so 2 outside the holder; a clipped shadow would jump
  // between the two.
  EXPECT_LT(std::abs(shadeAt(corner) - shadeAt(corner - QPoint(4, 0))), 4) << "no square edge at the holder";
  // Options without onPressed are what makes the button unable to act.
  button->setOptions({.label = QStringLiteral("Go"), .primary = true});
  pobitest::settleView();
  EXPECT_EQ(shadeAt(below), 0) << "a button that cannot act casts no shadow";
}

// Cards and fields fill the page column exactly, even in a holder of their own size; their shadows
// fall past them onto the page, with no square edge where the holder ends.
TEST(ShadowedBoxes, FillTheColumnAndCastPastIt) {
  struct Case {
    const char* name;
    std::function<QWidget*()> build;
    std::function<QWidget*(QWidget*)> box;  // the box the view draws
    int below;                              // how far under the box its shadow still shows
  };
  // For the cards that are themselves the box drawn, with nothing around it.
  auto self = [](QWidget* w) { return w; };
  const Case cases[] = {
      {"text field", [] { return new AuthField({.label = QStringLiteral("Your name"), .input = new QLineEdit}); },
       [](QWidget* w) { return static_cast<AuthField*>(w)->box(); }, 1},
      {"phone field",
       [] {
         // The build function keeps no pointer to the controller, so the application is made its
         // parent and it outlives the field.
         return new PhoneNumberField({.label = QStringLiteral("Mobile number"),
                                      .controller = new TextController(qApp),
                                      .country = defaultCountry(QStringLiteral("GB"))});
       },
       [](QWidget* w) { return w->findChild<AuthField*>()->box(); }, 1},
      {"way card",
       [] { return new DestinationCard(LumoGlyph::companyHouse, QStringLiteral("Set up my company"),
                                       QStringLiteral("You'll be its first admin."), [] {}); },
       [](QWidget* w) { return w->findChild<PressFeedback*>()->child(); }, 8},
      {"asking card",
       [] {
         return new PermissionCard({.title = QStringLiteral("Notifications"), .body = QStringLiteral("So you hear first."),
                                    .primaryLabel = QStringLiteral("Turn on"), .primaryAction = [] {},
                                    .secondaryLabel = QStringLiteral("Not now"), .secondaryAction = [] {}});
       },
       self, 8},
      {"section card", [] { return new SectionCard(new QLabel(QStringLiteral("Rows"))); }, self, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Page : QWidget {
      // The page has the app's page colour and not white, so that a white box stands out from it.
      void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), AppTheme::colors().page); }
    } page;
    auto* holder = new QWidget;
    auto* tight = new QVBoxLayout(holder);
    tight->setContentsMargins(0, 0, 0, 0);
    QWidget* view = c.build();
    tight->addWidget(view);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 40, 20, 40);
    column->addWidget(holder);
    // The stretch takes the spare height, so the holder stays as tall as its view and ends where
    // the view does.
    column->addStretch(1);
    page.resize(390, 320);
    page.show();
    pobitest::settleView();
    const QWidget* box = c.box(view);
    const QRect r(box->mapTo(&page, QPoint(0, 0)), box->size());
    EXPECT_EQ(r.left(), 20);
    // The column is 390 - 2 * 20 = 350 wide, and QRect::right is the last pixel inside: 20 + 350 -
    // 1 = 369.
    EXPECT_EQ(r.right(), 369);
    const QImage shot = page.grab().toImage();
    auto shadeAt = [&](QPoint p) { return 255 - shot.pixelColor(p).lightness(); };
    // The shade of the bare page, read in a corner that no shadow reaches. The border and the
    // shadow must both be darker than this.
    const int page0 = shadeAt(QPoint(2, 2));
    // The border on the column's edges and white within: the box is painted over its whole width.
    const int mid = r.center().y();
    EXPECT_GT(shadeAt(QPoint(r.left(), mid)), page0);
    EXPECT_EQ(shadeAt(QPoint(r.left() + 3, mid)), 0);
    EXPECT_EQ(shadeAt(QPoint(r.right() - 3, mid)), 0);
    EXPECT_GT(shadeAt(QPoint(r.center().x(), r.bottom() + c.below)), page0) << "the shadow reaches past the box";
    const QPoint corner(r.left() + 1, r.bottom() - 1);  // outside the rounded corner
    // Compared with a point 3 to the left, which is 2 outside the box: the two may differ by the
    // fading shadow but not by a step.
    EXPECT_LT(std::abs(shadeAt(corner) - shadeAt(corner - QPoint(3, 0))), 4) << "no square edge at the holder";
  }
}

// The quiet button's words stand on the same line as the pill beside them.
// Given more height than it needs, a section card keeps its heading together: the trailing pill
// stands on the title's line, not sunk into the spare room.
TEST(SectionCardTest, ATallCardKeepsItsTrailingPillOnTheTitlesLine) {
  auto* pill = new ActionPill(QStringLiteral("See all"), [] {}, LumoGlyph::chevronNext, true);
  SectionCard card(new QLabel(QStringLiteral("Rows")), QStringLiteral("Ratings"), pill);
  // Far taller than a heading and one row need, so there is spare height that could push the pill
  // down.
  card.resize(390, 400);
  card.show();
  // Lets the layout run before positions are read.
  QCoreApplication::processEvents();
  auto* title = card.findChild<StyledText*>();
  ASSERT_TRUE(title);
  const QRect t(title->mapTo(&card, QPoint()), title->size());
  const QRect p(pill->mapTo(&card, QPoint()), pill->size());
  // One pixel is allowed because the centres of an odd and an even height cannot meet exactly.
  EXPECT_LE(std::abs(t.center().y() - p.center().y()), 1) << t.center().y() << " vs " << p.center().y();
  // Without this the title and the pill could both sink to the middle of the card and still be
  // level.
  EXPECT_LT(p.bottom(), 80);
}

TEST(PermissionCard, TheQuietButtonCentresOnThePillsLine) {
  PermissionCard card({.title = QStringLiteral("Notifications"), .body = QStringLiteral("So you hear first."),
                       .primaryLabel = QStringLiteral("Turn on"), .primaryAction = [] {},
                       .primaryKey = QStringLiteral("perm-on"), .secondaryLabel = QStringLiteral("Not now"),
                       .secondaryAction = [] {}, .secondaryKey = QStringLiteral("perm-later")});
  // The card gets exactly the height it asks for at this width, so no spare room shifts the two
  // buttons.
  card.resize(360, card.heightForWidth(360));
  card.show();
  pobitest::settleView();
  auto* pill = card.findChild<QWidget*>(QStringLiteral("perm-on"));
  auto* later = card.findChild<QWidget*>(QStringLiteral("perm-later"));
  ASSERT_TRUE(pill && later);
  const QImage shot = card.grab().toImage();
  const QRect r(later->mapTo(&card, QPoint(0, 0)), later->size());
  // The first and last rows with dark pixels give the place of the words themselves. The button's
  // rectangle would not do, as it may hold padding that is uneven above and below.
  int top = -1, bottom = -1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (shot.pixelColor(x, y).lightness() < 200) {
        if (top < 0) top = y;
        bottom = y;
      }
  ASSERT_GE(top, 0) << "the words are drawn";
  const QRect p(pill->mapTo(&card, QPoint(0, 0)), pill->size());
  // Halving as a floating number keeps the half pixel. The tolerance covers letters that reach
  // further above their middle than below it.
  EXPECT_NEAR((top + bottom) / 2.0, p.center().y(), 2.5);
}

// Hidden text shows as round dots in every password field, whatever the platform style uses.
TEST(PasswordFields, ShowRoundDots) {
  // Declared outside the loop, so it outlives the sign-in field that points to it.
  TextController typed;
  const std::pair<const char*, std::function<QWidget*()>> fields[] = {
      {"glass field", [] { return new GlassPlainField({.obscure = true}); }},
      {"sign-in password", [&typed] { return new PasswordBox({.label = QStringLiteral("Password"), .controller = &typed}); }},
  };
  for (const auto& [name, build] : fields) {
    // The field has no parent, so the pointer owns it and removes it before the next one is built.
    std::unique_ptr<QWidget> field(build());
    field->show();
    auto* edit = field->findChild<QLineEdit*>();
    ASSERT_TRUE(edit) << name;
    ASSERT_EQ(edit->echoMode(), QLineEdit::Password) << name;
    QTest::keyClicks(edit, QStringLiteral("abc"));
    EXPECT_EQ(edit->displayText(), QStringLiteral("\u2022\u2022\u2022")) << name;
  }
}

// Follows one entry through its life: a single line at first, a second one by Shift and Enter,
// sent by Enter alone, and then held at its greatest height.
TEST(PlainField, OneLineThatGrowsSubmitsOnEnterAndBreaksOnShiftEnter) {
  QStringList sent;
  GlassPlainField field({.fieldKey = QStringLiteral("note"), .maxLines = 3,
                         .onSubmitted = [&](const QString& text) { sent << text; }});
  field.resize(300, 100);
  field.show();
  // The field's key serves as the object name of its entry, and the type asked for settles that
  // the entry takes several lines.
  auto* entry = field.findChild<QPlainTextEdit*>(QStringLiteral("note"));
  ASSERT_NE(entry, nullptr) << "a field that grows is a multi-line entry";
  const int oneLine = entry->height();
  EXPECT_LT(field.sizeHint().height(), 70) << "it starts as a one-line box";
  entry->setFocus();
  QTest::keyClicks(entry, QStringLiteral("Tap"));
  QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(entry, QStringLiteral("drips"));
  EXPECT_GT(entry->height(), oneLine) << "a second line grows the entry";
  QTest::keyClick(entry, Qt::Key_Return);
  // One sent text, with the typed break inside and none at its end: the plain Enter is used up by
  // sending and does not reach the text.
  EXPECT_EQ(sent, QStringList{QStringLiteral("Tap\ndrips")});
  // Five breaks alone make six lines, so the entry is past its limit of three whatever the earlier
  // text left in it.
  for (int i = 0; i < 5; ++i) QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
  const int capped = entry->height();
  QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(entry->height(), capped) << "no taller than three lines";
}

// A cap counts characters as the counter under the field does: an emoji with its skin tone is one,
// and a cut never leaves half of one, in a one-line field and in one that grows.
TEST(PlainField, ACapCountsWhatAPersonSeesAsCharacters) {
  const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");  // four UTF-16 units, one character
  const auto join = [](std::initializer_list<QString> parts) {
    QString out;
    for (const QString& p : parts) out += p;
    return out;
  };
  // A limit of 1 is passed as no limit at all, which gives the one-line entry; 3 gives the one
  // that grows. Both have to count alike.
  for (const int maxLines : {1, 3}) {
    GlassPlainField field({.fieldKey = QStringLiteral("capped"), .maxLines = maxLines > 1 ? std::optional(maxLines) : std::nullopt,
                           .maxLength = 4});
    field.show();
    // Four characters but 2 + 4 + 1 = 7 UTF-16 units, so a cap that counted units would already
    // cut inside the emoji.
    field.setText(join({QStringLiteral("ab"), thumb, QStringLiteral("c")}));
    EXPECT_EQ(field.text(), join({QStringLiteral("ab"), thumb, QStringLiteral("c")})) << maxLines << ": four characters fit";
    field.setText(join({QStringLiteral("ab"), thumb, QStringLiteral("cd")}));
    EXPECT_EQ(field.text(), join({QStringLiteral("ab"), thumb, QStringLiteral("c")})) << maxLines << ": the fifth is refused";
    // Five characters again, but now the surplus one is an emoji: it goes with all four of its
    // units, and no stray half stays at the end.
    field.setText(join({QStringLiteral("abc"), thumb, thumb}));
    EXPECT_EQ(field.text(), join({QStringLiteral("abc"), thumb})) << maxLines << ": whole characters only";
  }
}

// A tap anywhere on a field's row gives that field the focus, with another field focused before it:
// a form row's title and glyph, a boxed field's padding, a sign-in field's box.
TEST(FieldRows, ATapAnywhereOnTheRowFocusesItsField) {
  // Both act on presses across the app, so the taps are tried with them in place and with the rows
  // inside a scroll area.
  KeyboardDismiss::install();
  DragScroll::install();
  QWidget window;
  window.resize(390, 640);
  auto* area = new QScrollArea(&window);
  area->setGeometry(window.rect());
  area->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  auto* other = new QLineEdit;
  col->addWidget(other);
  // The row is given this editor as its field, and the test keeps the pointer to ask it for the
  // focus later.
  auto* note = new QPlainTextEdit;
  note->setFixedHeight(44);
  auto* row = new DraftDoorRow({.glyph = LumoGlyph::stockBox, .title = QStringLiteral("Item"), .field = note});
  col->addWidget(row);
  auto* plain = new GlassPlainField({.hint = storedWords(QStringLiteral("Amount"))});
  col->addWidget(plain);
  auto* email = new QLineEdit;
  auto* signIn = new AuthField({.label = QStringLiteral("Email"), .input = email});
  col->addWidget(signIn);
  col->addStretch(1);
  area->setWidget(content);
  window.show();
  window.activateWindow();
  // A widget takes the keyboard focus only in an active window, so without this wait every case
  // could fail for no fault of the rows.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* title = row->findChild<StyledText*>();
  // The points are worked out after the window is up, because mapTo needs the final layout.
  const struct {
    const char* what;
    QPoint at;  // in the window
    QWidget* field;
  } cases[] = {
      {"a form row's title", title->mapTo(&window, title->rect().center()), note},
      {"a form row's glyph", row->mapTo(&window, QPoint(30, row->height() / 2)), note},
      {"a boxed field's padding", plain->mapTo(&window, QPoint(6, plain->height() / 2)), plain->entry()},
      {"a sign-in field's box", signIn->box()->mapTo(&window, QPoint(6, signIn->box()->height() / 2)), email},
  };
  for (const auto& c : cases) {
    // Moves the focus away first, so that a case cannot pass on the focus left by the one before
    // it.
    other->setFocus();
    // The click goes to the native window and not to a widget, so Qt itself finds what lies at the
    // point, as with a real tap.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, c.at);
    EXPECT_TRUE(c.field->hasFocus()) << c.what;
  }
}

TEST(Initials, FirstAndLastWordsWholeCharacters) {
  // The first letters of the first and last words count and the middle ones do not: "ada mary
  // jones" gives AJ. One word gives one letter, and a name that is missing or only spaces gives a
  // question mark.
  const std::pair<std::optional<QString>, QString> cases[] = {
      {QStringLiteral(" ada "), "A"},
      {QStringLiteral("ada mary jones"), "AJ"},
      {QStringLiteral(""), "?"},
      {QStringLiteral("   "), "?"},
      {std::nullopt, "?"},
      {QString::fromUtf8("\u00e9mile zola"), QString::fromUtf8("\u00c9Z")},
      {QString::fromUtf8("e\u0301mile"), QString::fromUtf8("E\u0301")},  // a letter with a combining accent stays whole
  };
  for (const auto& [name, initials] : cases) EXPECT_EQ(InitialsAvatar::initialsOf(name), initials);
  // With neither colour given a fixed ink is used; with both, the first argument wins.
  EXPECT_EQ(InitialsAvatar::inkFor(std::nullopt, std::nullopt), QColor(228, 193, 133));
  EXPECT_EQ(InitialsAvatar::inkFor(QColor(1, 2, 3), QColor(9, 9, 9)), QColor(1, 2, 3));
}

TEST(TeamShortcuts, GroupsOfActiveMembers) {
  // One member for each rule: a2 is an inactive admin, w1 a worker who is also a housekeeper, w2 a
  // plain worker, and nobody is a handyman.
  const std::vector<Profile> members = {member("a1", "admin"), member("a2", "admin", false), member("m1", "manager"),
                                        member("w1", "worker", true, true), member("w2", "worker")};
  // The rows come in a fixed order: admins, managers with admins, housekeepers, everyone. The
  // checks below go by that position.
  const auto rows = teamShortcuts(texts(), members);
  ASSERT_EQ(rows.size(), 4u) << "no handyman, so no handymen row";
  EXPECT_EQ(rows[0].memberIds, (QSet<QString>{"a1"})) << "an inactive admin is left out";
  EXPECT_EQ(rows[1].memberIds, (QSet<QString>{"a1", "m1"}));
  EXPECT_EQ(rows[1].subtitle, QStringLiteral("Managers + admins — 2 people"));
  EXPECT_EQ(rows[2].label, texts().taskAudienceHousekeepers());
  // The four active members, a1, m1, w1 and w2; a2 is left out of this row too.
  EXPECT_EQ(rows[3].memberIds.size(), 4);
  // With a single worker the admins row stays and says 0, unlike the handymen row, which is left
  // out when empty. The last row also shows the singular wording.
  const auto none = teamShortcuts(texts(), {member("w2", "worker")});
  EXPECT_EQ(none[0].subtitle, QStringLiteral("Admins — 0 people"));
  EXPECT_EQ(none.back().subtitle, QStringLiteral("Everyone — 1 person"));
}

TEST(InkPill, SizesLooksAndEnablement) {
  // The pairs stand on both sides of each step: the label is 14 up to a height of 40, 16 from 41
  // to 55, and 17 from 56.
  const std::pair<double, double> labels[] = {{40, 14}, {41, 16}, {55, 16}, {56, 17}};
  for (const auto& [height, label] : labels) EXPECT_EQ(inkPillSizes(height).label, label) << height;
  EXPECT_EQ(inkPillSizes(48), (InkPillSizes{16, 17, 9, 16}));
  EXPECT_EQ(inkPillSizes(36), (InkPillSizes{14, 15, 6, 14}));

  int taps = 0;
  // An action is given as well, so only the busy flag can be what stops the tap.
  InkPillButton busy({.label = QStringLiteral("Save"), .onTap = [&] { ++taps; }, .busy = true});
  busy.resize(200, 48);
  busy.show();
  EXPECT_FALSE(busy.enabledButton());
  ASSERT_NE(busy.busyView(), nullptr);
  // The click goes to the part that takes presses, not to the pill around it, so the tap is really
  // offered and refused.
  QTest::mouseClick(busy.findChild<QWidget*>(QStringLiteral("ink-pill-press")), Qt::LeftButton);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(busy.fillColor(), AppTheme::colors().ink) << "the ink stays while busy";

  // A disabled ink pill is pale like a disabled sheet button, never a dark fill that reads as ready.
  InkPillButton inkOff({.label = QStringLiteral("Save"), .glyphColor = AppTheme::colors().accent});
  // No onTap is given, and that alone makes the pill disabled.
  EXPECT_EQ(inkOff.fillColor(), AppTheme::colors().disabledFill);
  EXPECT_EQ(inkOff.labelColor(), AppTheme::colors().disabledText);
  // The glyph colour asked for above gives way while the pill is disabled.
  EXPECT_EQ(inkOff.glyphColor(), AppTheme::colors().disabledText);
  EXPECT_EQ(inkOff.dimOpacity(), 1.0) << "the ink look shows its pale fill, undimmed";
  InkPillButton inkOn({.label = QStringLiteral("Save"), .onTap = [] {}});
  EXPECT_EQ(inkOn.fillColor(), AppTheme::colors().ink);
  EXPECT_EQ(inkOn.labelColor(), AppTheme::colors().cream);
  InkPillButton lightOff({.label = QStringLiteral("Save"), .light = true});
  // The light look goes the other way: it keeps its colours when disabled and is drawn at half
  // opacity.
  EXPECT_EQ(lightOff.dimOpacity(), 0.5);
  InkPillButton danger({.label = QStringLiteral("Delete"), .onTap = [] {}, .light = true, .danger = true});
  EXPECT_EQ(danger.labelColor(), AppTheme::colors().danger);
}

// A page of fine stripes of `a` and `b`, with a glass surface over its middle.
struct GlassOver {
  QWidget host;
  GlassSurface* glass;
  // With no value for lite the host is left unmarked, so the surface stands outside any lightening
  // scope. A value marks the host first, and the surface is then made inside it.
  GlassOver(const GlassLook& look, std::optional<double> lite, QColor a = Qt::black, QColor b = Qt::white) {
    host.resize(200, 120);
    paintBehind(&host, [this, a, b](QPainter& p, QWidget& w) {
      // Stripes two pixels wide by turns: a at 0, 4, 8 and so on, b at 2, 6, 10. Two columns that
      // are two apart therefore always show different colours on the bare page.
      for (int x = 0; x < w.width(); x += 4) p.fillRect(QRect(x, 0, 2, w.height()), a);
      for (int x = 2; x < w.width(); x += 4) p.fillRect(QRect(x, 0, 2, w.height()), b);
      (void)this;
    });
    if (lite) RenderLite::mark(&host, *lite, true);
    glass = new GlassSurface(look, &host);
    // The surface covers 40 to 159 across and 20 to 99 down, so the point (100, 60) read by the
    // tests is its middle.
    glass->setGeometry(40, 20, 120, 80);
  }
  // Grabbing paints the host and its children into a picture without a window having to be shown.
  QImage shot() { return host.grab().toImage(); }
};

// Full glass shows what lies behind it blurred (fine stripes run together), magnified and boosted
// under its tint; solid glass (lightened, or glass off) shows its solid colour whatever lies behind,
// and keeps no backdrop. Half-lightened glass filters at half strength.
TEST(GlassSurface, FullGlassBlursWhatLiesBehindAndSolidGlassHidesIt) {
  GlassLook look = SheetGlass::look();
  look.rim = false;
  const struct {
    const char* what;
    std::optional<double> lite;
    bool glass;
    bool seeThrough;
  } cases[] = {{"outside any scope", std::nullopt, true, true},
               {"full glass", 0.0, true, true},
               {"lightened", 1.0, true, false},
               {"glass off", 0.0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    look.glass = c.glass;
    // The same glass over a dark page and over a light one: if the middle pixel differs the page
    // has an effect on it, and if it is equal the glass hides the page.
    GlassOver dark(look, c.lite, Qt::black, QColor(60, 60, 60));
    GlassOver light(look, c.lite, Qt::white, QColor(200, 200, 200));
    const QImage d = dark.shot(), l = light.shot();
    EXPECT_EQ(d.pixelColor(100, 60) != l.pixelColor(100, 60), c.seeThrough) << "the page behind shows through";
    EXPECT_EQ(dark.glass->backdrop().kept(), c.seeThrough);
    // Within the surface neighbouring columns of the stripes come out (nearly) alike.
    int spread = 0;
    // Columns x and x + 2 lie on stripes of different colour, 0 and 60 in the dark page. Only
    // blurring, or a solid fill, brings them within 3 of each other.
    for (int x = 90; x < 110; ++x) spread = std::max(spread, std::abs(qGray(d.pixel(x, 60)) - qGray(d.pixel(x + 2, 60))));
    EXPECT_LE(spread, 3);
  }
  look.glass = true;
  GlassOver half(look, 0.5);
  EXPECT_DOUBLE_EQ(half.glass->backdropBlur(), look.blur / 2);
  // A lens of 1 magnifies nothing, so half strength halves only the part above 1: 1.06 would
  // become 1.03.
  EXPECT_DOUBLE_EQ(half.glass->backdropLens(), (look.lens - 1) / 2 + 1);
  // The opacity lies midway between the full tint and the solid colour. The tolerance allows for
  // alpha being stored in steps.
  EXPECT_NEAR(half.glass->fillColor().alphaF(), (look.tint.alphaF() + look.liteColor.alphaF()) / 2, 0.01);
}

// The filtered backdrop is kept while nothing behind the surface changes; a change behind it is
// filtered once.
TEST(GlassSurface, TheBackdropIsFilteredAgainOnlyWhenWhatLiesBehindChanges) {
  GlassOver over(SheetGlass::look(), 0.0);
  auto* behind = new QWidget(&over.host);
  behind->setGeometry(60, 40, 20, 20);
  behind->setAutoFillBackground(true);
  // A new child is placed on top of its siblings, so it has to be lowered to lie behind the glass.
  behind->lower();
  (void)over.shot();
  // The counter is read after the first picture, and the checks below count from there, because
  // the first drawing may filter more than once.
  const int first = over.glass->backdrop().runs();
  EXPECT_GE(first, 1);
  (void)over.shot();
  // Asks for a repaint of the glass alone. The page behind is the same, so the kept backdrop must
  // serve again.
  over.glass->update();
  (void)over.shot();
  EXPECT_EQ(over.glass->backdrop().runs(), first) << "nothing behind changed";
  QPalette red = behind->palette();
  red.setColor(QPalette::Window, Qt::red);
  behind->setPalette(red);
  (void)over.shot();
  EXPECT_EQ(over.glass->backdrop().runs(), first + 1);
  // The middle of the square, which covers 60 to 79 across and 40 to 59 down.
  const QColor seen = over.shot().pixelColor(70, 50);
  EXPECT_GT(seen.red(), seen.blue()) << "the red square shows, blurred";

  // A band across the whole surface repaints, changed only at its right end: that is seen too.
  struct Band : QWidget {
    QColor end = Qt::gray;
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), Qt::gray);
      // The last quarter only: of a width of 120, the part from 90 on, which is 130 to 159 on the
      // host.
      p.fillRect(QRect(width() * 3 / 4, 0, width() - width() * 3 / 4, height()), end);
    }
  };
  auto* band = new Band;
  band->setParent(&over.host);
  band->setGeometry(40, 70, 120, 20);
  band->lower();
  (void)over.shot();
  const int before = over.glass->backdrop().runs();
  band->end = Qt::blue;
  // The whole band is repainted although three quarters of it look the same, so a comparison that
  // stopped early or looked only at the left would miss the change.
  band->update();
  const QImage shot = over.shot();
  EXPECT_EQ(over.glass->backdrop().runs(), before + 1);
  // This point lies inside the changed quarter, so the new filtering must also have reached the
  // screen.
  EXPECT_GT(shot.pixelColor(150, 80).blue(), shot.pixelColor(150, 80).red()) << "the blue end shows";
}

// The filter on its own: the boost keeps greys grey and saturates colours; the lens magnifies about
// the centre; the blur spreads a dot and mirrors the picture at its edges, so a plain picture stays
// plain up to its edges.
TEST(GlassBackdrop, BoostLensAndBlur) {
  // The weights for each channel add up to 115 - 10 - 5 = 100, so three equal channels come out as
  // they went in.
  EXPECT_EQ(GlassBackdrop::boost(qRgba(128, 128, 128, 255)), qRgba(128, 128, 128, 255));
  // By the weights spelled out below, red becomes (23000 - 1000 - 250 + 50) / 100 = 218 and blue
  // (5750 - 2000 - 500 + 50) / 100 = 33: the strong channel rises and the weak one falls.
  const QRgb warm = GlassBackdrop::boost(qRgba(200, 100, 50, 255));
  EXPECT_GT(qRed(warm), 200);
  EXPECT_LT(qBlue(warm), 50);
  // The colour comes out as 44, 20 and 7 at alpha 64. Red is also held to the alpha, as no channel
  // of a premultiplied pixel may exceed it.
  EXPECT_EQ(GlassBackdrop::boost(qRgba(40, 20, 10, 64)), qRgba(std::min(64, (115 * 40 - 10 * 20 - 5 * 10 + 50) / 100),
                                                                (-5 * 40 + 115 * 20 - 10 * 10 + 50) / 100,
                                                                (-10 * 40 - 5 * 20 + 115 * 10 + 50) / 100, 64))
      << "premultiplied, its alpha kept";

  QImage plain(60, 40, QImage::Format_ARGB32_Premultiplied);
  plain.fill(QColor(90, 90, 90));
  // If the blur took what lies outside the picture for black or clear, the corners would come out
  // darker than 90. The far corner is taken from the result's own size.
  const QImage blurred = GlassBackdrop::filter(plain, 6, 1.06);
  for (const QPoint at : {QPoint(0, 0), QPoint(blurred.width() - 1, blurred.height() - 1), QPoint(blurred.width() / 2, 0)})
    EXPECT_EQ(QColor(blurred.pixel(at)), QColor(90, 90, 90)) << at.x() << "," << at.y();

  QImage dot(61, 61, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::black);
  // The exact middle of a picture 61 wide. A lens of 1 keeps it there, so only the blur moves any
  // light.
  dot.setPixel(30, 30, qRgb(255, 255, 255));
  const QImage spread = GlassBackdrop::filter(dot, 2, 1);
  EXPECT_LT(qGray(spread.pixel(30, 30)), 255);
  EXPECT_GT(qGray(spread.pixel(32, 30)), 0);
  // Ten pixels out is five times the blur of 2.
  EXPECT_EQ(qGray(spread.pixel(40, 30)), 0) << "three sigmas past the dot, nothing";

  QImage off(61, 61, QImage::Format_ARGB32_Premultiplied);
  off.fill(Qt::black);
  off.setPixel(50, 30, qRgb(255, 255, 255));
  // A blur of 0 leaves the lens alone at work: the dot at 50 is 20 from the centre at 30, and 30 +
  // 20 * 1.2 = 54.
  const QImage near = GlassBackdrop::filter(off, 0, 1.2);
  // Looks for the brightest column, since the magnified dot may be spread over more than one; the
  // first of equals is kept.
  int brightest = 0;
  for (int x = 0; x < near.width(); ++x)
    if (qGray(near.pixel(x, 30)) > qGray(near.pixel(brightest, 30))) brightest = x;
  EXPECT_EQ(brightest, 54) << "20 from the centre, magnified by 1.2";
}

// A shadow fades out inside its picture: no square edge where the blurred picture ends, as once
// showed behind close discs.
TEST(Shadows, FadeOutBeforeTheirPictureEnds) {
  const Shadows shadows{{QColor(0, 0, 0), QPointF(0, 3), 10, 0}};
  const int reach = ShadowUnderlay::reachOf(shadows);
  // The margin is the reach the shadow itself reports, so the test asks whether that number is
  // large enough to hold the whole fade.
  QImage image(40 + 2 * reach, 40 + 2 * reach, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    paintShadows(p, QRectF(reach, reach, 40, 40), 20, shadows, true);
  }
  // The disc's middle is at reach + 20, and the shadow is set 3 lower.
  const int y = reach + 23;  // through the middle of the shadow, beside the disc
  // Walks from the picture's left edge towards the disc and compares each pixel with the one
  // outside it.
  for (int x = 1; x < reach; ++x) {
    const int inner = qAlpha(image.pixel(x, y)), outer = qAlpha(image.pixel(x - 1, y));
    EXPECT_GE(inner, outer) << "fading outward at " << x;
    // Alpha must come down to 1 or 2 before it reaches 0; a larger drop to nothing would show as a
    // line.
    EXPECT_FALSE(outer == 0 && inner > 2) << "a step from " << inner << " to nothing at " << x;
  }
  EXPECT_EQ(qAlpha(image.pixel(0, y)), 0);
}

namespace {

// A shadow as painting one used to put it down: the whole picture of the shape blurred, then tinted.
// The reference for the shared patches, which must put down the same pixels.
void paintWholeShadow(QPainter& p, const QRectF& shape, double radius, const BoxShadow& s, bool outsideOnly) {
  const double dpr = p.device()->devicePixelRatioF();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (outsideOnly) {
    // The clip only has to be larger than anything the shadow can touch; the extra 2 leaves room
    // for rounding and antialiasing.
    const double reach = shadowReach({s}) + 2;
    QPainterPath outer, inner;
    outer.addRect(shape.adjusted(-reach, -reach, reach, reach));
    inner.addRoundedRect(shape, radius, radius);
    // The clip is the outer box with the rounded shape taken out, so nothing is put down inside
    // the shape.
    p.setClipPath(outer.subtracted(inner), Qt::IntersectClip);
  }
  // The shadow's own shape: moved by the offset, then grown by the spread on all four sides.
  const QRectF r = shape.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
  // The corners grow with the spread too. A negative spread can use up the whole radius, and it
  // then stops at 0.
  const double rr = std::max(0.0, radius + s.spread) * dpr;
  // Works in device pixels: a blur of 10 gives 10 * 0.57735 + 0.5 = 6.27 at ratio 1 and 12.55 at
  // ratio 2.
  const double sigma = (s.blur * 0.57735 + 0.5) * dpr;
  // The blur must run out inside the mask or it would be cut at the border. For a sigma of 6.27,
  // three sigmas round up to 19, so the margin is at least 20.
  const int margin = std::max(int(std::ceil(sigma * 3)), boxBlurReach(sigma)) + 1;
  QImage mask(int(std::ceil(r.width() * dpr)) + 2 * margin, int(std::ceil(r.height() * dpr)) + 2 * margin,
              QImage::Format_Alpha8);
  mask.fill(0);
  {
    // The inner block ends this painter before the mask is blurred in place.
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing);
    mp.setPen(Qt::NoPen);
    mp.setBrush(Qt::black);
    mp.drawRoundedRect(QRectF(margin, margin, r.width() * dpr, r.height() * dpr), rr, rr);
  }
  boxBlur(mask, sigma, false);
  QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
  // The whole picture is filled with the shadow's colour, and the mask then keeps it only as far
  // as its own alpha goes.
  tinted.fill(s.color);
  {
    QPainter tp(&tinted);
    tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tp.drawImage(0, 0, mask);
  }
  // Set only after the mask is laid on, so that mask and tint meet pixel for pixel; from here on
  // the picture measures in points.
  tinted.setDevicePixelRatio(dpr);
  // Half of what the mask has beyond the shape, in points. It is taken from the real mask width,
  // so the rounding up of a fractional size is shared between both sides.
  const double edge = (mask.width() / dpr - r.width()) / 2;
  p.drawImage(QPointF(r.left() - edge, r.top() - edge), tinted);
  p.restore();
}

}  // namespace

// Long and wide shadows are put down from a small blurred patch whose straight sides are stretched:
// the same pixels as blurring the whole shape, at every size, corner, place on the pixel grid and
// pixel ratio, over a picture already there, and with the inside left clear.
TEST(Shadows, PatchedShadowsPutDownTheWholeBlursPixels) {
  struct Case {
    QSizeF size;
    double radius;
    BoxShadow shadow;
  };
  const QColor ink(60, 40, 20, 40);
  const std::vector<Case> cases{
      {{40, 40}, 20, {ink, {0, 3}, 10, 0}},          // small: nothing to stretch
      {{300, 60}, 18, {ink, {0, 1}, 3, 0}},          // a card: stretched along its length
      {{60, 300}, 14, {ink, {2, 0}, 6, 1}},          // tall, with a spread
      {{900, 500}, 24, {ink, {0, 8}, 24, 0}},        // a large panel's deep shadow
      {{240, 50}, 40, {QColor(0, 0, 0, 90), {0, 2}, 12, 0}},  // corners rounder than half the height
      {{120, 120}, 90, {ink, {0, 0}, 8, 0}},         // corners rounder than half of either side
      {{1000, 31}, 10, {QColor(10, 90, 200, 255), {0, 1}, 2, 0}},
  };
  for (const Case& c : cases)
    for (const double dpr : {1.0, 2.0})
      for (const QPointF at : {QPointF(3.5, 2), QPointF(60, 61), QPointF(60.5, 60.5), QPointF(60.25, 59.75)})
        for (const bool outsideOnly : {false, true}) {
          // The places differ in how they meet the pixel grid: 60.5 falls between two pixels at
          // ratio 1 but on pixel 121 at ratio 2, and 60.25 falls between pixels at both.
          const QRectF shape(at, c.size);
          // With the shape starting at 60 or so, about 70 is left beyond its far side for the
          // shadow.
          const QSize canvas = (c.size + QSizeF(130, 130)).toSize();
          auto painted = [&](const std::function<void(QPainter&)>& paint) {
            QImage image((QSizeF(canvas) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            // The ground is opaque and not white, so the blending with a picture already there is
            // compared as well.
            image.fill(QColor(240, 236, 228));
            QPainter p(&image);
            paint(p);
            return image;
          };
          const QImage want = painted([&](QPainter& p) { paintWholeShadow(p, shape, c.radius, c.shadow, outsideOnly); });
          const QImage got = painted([&](QPainter& p) { paintShadows(p, shape, c.radius, {c.shadow}, outsideOnly); });
          int differ = 0, worst = 0;
          for (int y = 0; y < want.height(); ++y) {
            // The rows are read raw, as 32-bit pixels, since every pixel of several large canvases
            // is compared many times over.
            const auto* a = reinterpret_cast<const QRgb*>(want.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(got.constScanLine(y));
            for (int x = 0; x < want.width(); ++x) {
              if (a[x] == b[x]) continue;
              ++differ;
              worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
            }
          }
          // No difference at all is allowed; the largest one is kept only to make a failure easier
          // to judge.
          EXPECT_EQ(differ, 0) << c.size.width() << "x" << c.size.height() << " radius " << c.radius << " blur "
                               << c.shadow.blur << " at " << at.x() << "," << at.y() << " ratio " << dpr
                               << (outsideOnly ? " outside only" : "") << ": worst by " << worst;
        }
}

// The shot is of the app as it looks: its style is in place before the view is built, not after.
TEST(Screenshots, TheAppStyleStandsBeforeTheViewIsBuilt) {
  bool styled = false;
  pobitest::shootOne(QStringLiteral("kit-style-first"), {QSize(390, 844), false}, QStringLiteral("en"),
                     [&](const pobitest::ShotVariant&) {
                       // Looked up inside the build function, which is the moment in question. If
                       // that function never ran, styled would stay false and the test would fail.
                       styled = dynamic_cast<KitStyle*>(QApplication::style()) != nullptr;
                       return new QWidget;
                     },
                     {}, QStringLiteral("390x844-en"));
  EXPECT_TRUE(styled);
}

// A sheet's shot shows it in its sheet, opened at the window's size: a phone sheet on a phone, a card
// on a desktop.
TEST(Screenshots, ASheetIsShotInItsSheetOfTheWindowsSize) {
  // Collects the window width of each shot and whether it held a phone sheet, so the rule can be
  // checked for all of them at the end.
  std::vector<std::pair<int, bool>> seen;
  pobitest::shootSheetVariants(
      QStringLiteral("kit-sheet-shot"),
      [](const pobitest::ShotVariant&) {
        auto* content = new QLabel(QStringLiteral("Inside"));
        content->setMinimumHeight(120);
        return content;
      },
      [&](QWidget* content) {
        const bool phoneSheet = content->window()->findChild<LiquidGlassSheet*>() != nullptr;
        const bool inCard = pobi::Desktop::insideCard(content);
        // Exactly one of the two must hold: neither both at once nor a bare view outside any
        // sheet.
        EXPECT_NE(phoneSheet, inCard);
        seen.push_back({content->window()->width(), phoneSheet});
      });
  ASSERT_EQ(seen.size(), 5u);
  // A window of 1024 or wider gets the card, a narrower one the phone sheet.
  for (const auto& [width, phone] : seen) EXPECT_EQ(phone, width < 1024) << width;
}

TEST(Pills, CountsAndToggles) {
  // Zero is treated differently by the two kinds: here it hides the badge, while the filter pill
  // below prints it.
  ActionBox none(LumoGlyph::bellSoft, storedWords(QStringLiteral("Alerts")), [] {}, false, 0);
  ActionBox one(LumoGlyph::bellSoft, storedWords(QStringLiteral("Alerts")), [] {}, false, 1);
  EXPECT_FALSE(none.showsBadge());
  EXPECT_TRUE(one.showsBadge());
  FilterPill zero({.label = QStringLiteral("Open"), .count = 0});
  EXPECT_EQ(zero.shownText(), QStringLiteral("Open 0")) << "only an absent count shows nothing";
  EXPECT_EQ(FilterPill({.label = QStringLiteral("Open")}).shownText(), QStringLiteral("Open"));

  // Empty until the callback runs, so a tap that reports false can be told from a tap that reports
  // nothing. The pill starts on, so the tap must ask for off.
  std::optional<bool> reported;
  TogglePill toggle(LumoGlyph::bellSoft, QStringLiteral("Mine"), true, [&](bool v) { reported = v; }, {},
                    QStringLiteral("toggle"));
  toggle.show();
  QTest::mouseClick(toggle.findChild<QWidget*>(QStringLiteral("toggle")), Qt::LeftButton);
  EXPECT_EQ(reported, false);
}

TEST(FootPill, HidesWhileAToastShows) {
  int taps = 0;
  FootPill pill(QStringLiteral("Add"), [&] { ++taps; }, LumoGlyph::plus, QStringLiteral("foot"));
  pill.resize(390, 80);
  pill.show();
  EXPECT_TRUE(pill.takesTaps());
  // This state is shared by the whole app and set here by hand, without a real toast, so it has to
  // be set back before the test ends.
  AppFeedback::showing().set(true);
  // Taps stop at once, while the fade takes its time; that is why the opacity is waited for and
  // this is not.
  EXPECT_FALSE(pill.takesTaps());
  ASSERT_TRUE(pobitest::waitUntil([&] { return pill.opacity() == 0; }, 1000));
  AppFeedback::showing().set(false);
  ASSERT_TRUE(pobitest::waitUntil([&] { return pill.opacity() == 1; }, 1000));
  // An empty action makes the pill refuse taps with no toast in sight.
  FootPill grey(QStringLiteral("Add"), {}, LumoGlyph::plus);
  EXPECT_FALSE(grey.takesTaps());
}

// A pinned foot pill stands above what the shell reserves at the foot (the bottom bar), on a band of
// page colour as wide as the page column, so rows scrolled under it do not show around it.
TEST(FootPill, PinnedAboveTheReservedFootOnABackingBand) {
  for (const int reserve : {0, 70}) {
    QWidget host;
    host.resize(390, 844);
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    // Red stands for the rows behind: wherever the band fails to cover, red shows.
    pal.setColor(QPalette::Window, Qt::red);
    host.setPalette(pal);
    // The reserve is set on the host before the pill is made and pinned, so the pill finds it
    // there.
    FootReserve::set(&host, reserve);
    auto* pill = new FootPill(QStringLiteral("New task"), [] {}, LumoGlyph::plus, QStringLiteral("foot"), true, &host);
    host.show();
    pill->pinToFoot();
    auto* press = pill->findChild<QWidget*>(QStringLiteral("foot"));
    ASSERT_NE(press, nullptr);
    // The face is the part that takes presses, measured on the host, and not the whole pill widget
    // with its band.
    const QRect face(press->mapTo(&host, QPoint(0, 0)), press->size());
    // QRect::bottom is the last pixel inside, so the edge is one further. With a reserve of 70 it
    // lies at 774 less the gap.
    EXPECT_EQ(face.bottom() + 1, 844 - reserve - FootPill::kGapBelow) << reserve;
    const QImage shot = host.grab().toImage();
    // Beside the pill, under the fade, the page colour stands where a row would show.
    EXPECT_EQ(shot.pixelColor(4, face.top() + 4), AppTheme::colors().page) << reserve;
    EXPECT_EQ(shot.pixelColor(4, face.top() - FootPill::kFadeAbove - 2), QColor(Qt::red)) << "the band starts above the fade";
  }
}

// A strip wider than its room shows the chosen chip whole, clear of the fade, and fades only the
// edges beyond which more chips lie, in both directions.
TEST(ChipStrip, RevealsTheChosenChipAndFadesWhereMoreLies) {
  // The sides are those of the screen. Right to left the first chip stands at the right end, so
  // choosing it leaves more chips on the left.
  const struct {
    Qt::LayoutDirection dir;
    int chosen;
    bool left, right;
  } cases[] = {{Qt::LeftToRight, 0, false, true}, {Qt::LeftToRight, 7, true, false}, {Qt::LeftToRight, 4, true, true},
               {Qt::RightToLeft, 0, true, false}, {Qt::RightToLeft, 7, false, true}, {Qt::RightToLeft, 4, true, true}};
  for (const auto& c : cases) {
    QWidget window;
    window.setLayoutDirection(c.dir);
    window.resize(390, 60);
    auto* row = new QWidget;
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(16, 0, 16, 0);
    std::vector<QWidget*> chips;
    for (int i = 0; i < 8; ++i) {
      chips.push_back(new QWidget);
      // Eight chips of 100 and two margins of 16 need at least 832, so a strip 390 wide must
      // scroll.
      chips.back()->setFixedSize(100, 36);
      l->addWidget(chips.back());
    }
    auto* strip = new ChipStrip(row, 16, &window);
    strip->setGeometry(window.rect());
    // Chosen before the window is shown, so the strip has to bring the chip into view by itself
    // once it has a size.
    strip->setChosen(chips[size_t(c.chosen)]);
    window.show();
    pobitest::settleView();
    // Mapped to the viewport, so the rectangle tells what is seen at the present scroll position.
    const QRect seen(chips[size_t(c.chosen)]->mapTo(strip->area()->viewport(), QPoint(0, 0)), QSize(100, 36));
    // Where an edge fades, the chip must keep clear of the whole fade; where nothing more lies
    // beyond, it may touch the edge.
    EXPECT_GE(seen.left(), c.left ? ChipStrip::kFade : 0) << c.dir << " " << c.chosen;
    EXPECT_LE(seen.right(), 390 - (c.right ? ChipStrip::kFade : 0)) << c.dir << " " << c.chosen;
    EXPECT_EQ(strip->fadesLeft(), c.left) << c.dir << " " << c.chosen;
    EXPECT_EQ(strip->fadesRight(), c.right) << c.dir << " " << c.chosen;
  }
}

TEST(DayTitleAndGreeting, StepsAndGreetingWords) {
  std::vector<int> steps;
  DayTitle title(QStringLiteral("Tue 4 Mar"), [&](int s) { steps.push_back(s); });
  // Right to left swaps the places of the arrows but not their sense: the previous day is still -1
  // and the next one +1.
  title.setLayoutDirection(Qt::RightToLeft);
  title.resize(300, 44);
  title.show();
  QTest::mouseClick(title.findChild<QWidget*>(QStringLiteral("day-title-prev")), Qt::LeftButton);
  QTest::mouseClick(title.findChild<QWidget*>(QStringLiteral("day-title-next")), Qt::LeftButton);
  EXPECT_EQ(steps, (std::vector<int>{-1, 1}));

  const QString zone = QStringLiteral("America/New_York");
  // Each change of greeting is tried on the last minute before it and on the minute itself;
  // midnight counts as morning again.
  const std::pair<QString, QString> hours[] = {{"11:59", "Good morning"},   {"12:00", "Good afternoon"},
                                               {"17:59", "Good afternoon"}, {"18:00", "Good evening"},
                                               {"00:00", "Good morning"}};
  for (const auto& [hhmm, word] : hours) {
    // The hour is one on New York clocks. On that day 11:59 there is 16:59 UTC, so a greeting
    // worked out in UTC would wrongly say afternoon.
    const QDateTime at = wallToUtc(WallTime(QDate(2025, 3, 4), QTime::fromString(hhmm, "hh:mm")), zone);
    EXPECT_EQ(greetingWord(texts(), at, zone), word) << hhmm.toStdString();
  }
}

// The space between a filter pill's label and its count, in pixels of ink, in either direction. The
// label and count are drawn with round ends on both sides, so the gap is the same when the space is.
TEST(Pills, FilterCountKeepsItsSpaceInBothDirections) {
  // Measures from ink to ink, not from the layout's numbers, so it sees what a person sees between
  // the two words.
  auto gapOf = [](Qt::LayoutDirection direction) {
    FilterPill pill({.label = QStringLiteral("OHIO"), .count = 8});
    pill.setLayoutDirection(direction);
    pill.adjustSize();
    const QImage shot = pill.grab().toImage();
    // The count is in the brass accent, the label in near-grey ink.
    int labelFrom = shot.width(), labelTo = -1, countFrom = shot.width(), countTo = -1;
    // The ends and the upper and lower quarters are left out, so that the pill's outline is not
    // taken for text.
    for (int x = 16; x < shot.width() - 16; ++x)
      for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y) {
        const QColor c = shot.pixelColor(x, y);
        // Light pixels are the pill's ground. What is left is sorted by saturation into the
        // coloured count and the greyish label.
        if (c.lightness() > 215) continue;
        int& from = c.hslSaturation() > 60 ? countFrom : labelFrom;
        int& to = c.hslSaturation() > 60 ? countTo : labelTo;
        from = std::min(from, x);
        to = std::max(to, x);
      }
    EXPECT_GE(labelTo, 0);
    EXPECT_GE(countTo, 0);
    // Right to left the count stands to the left of the label, so the gap runs from the count's
    // end to the label's start.
    return direction == Qt::RightToLeft ? labelFrom - countTo : countFrom - labelTo;
  };
  const int ltr = gapOf(Qt::LeftToRight), rtl = gapOf(Qt::RightToLeft);
  EXPECT_GE(ltr, 3);
  // One pixel is allowed for the different edges of the letters and figures that meet at the gap.
  EXPECT_NEAR(rtl, ltr, 1) << "the count runs into the label";
}

// A wrapped note in an open fold: the fold follows the lines the note takes at its current width,
// whether the width changes while it rests or while it opens.
TEST(FoldAndNotDone, OpenBodyFollowsItsWidth) {
  for (const bool whileOpening : {false, true}) {
    SCOPED_TRACE(whileOpening ? "while opening" : "at rest");
    QWidget window;
    auto* page = new QVBoxLayout(&window);
    auto* card = new QWidget;
    auto* cardColumn = new QVBoxLayout(card);
    auto* note = new QLabel(QStringLiteral("Bitte den Schlüssel nach der Reinigung wieder im Kasten neben "
                                           "der Wohnungstür hinterlegen und die Nachbarn nicht stören."));
    note->setWordWrap(true);
    // For the case at rest the fold starts open; for the other it starts closed and is opened
    // below.
    auto* fold = new FoldBody(!whileOpening, note);
    cardColumn->addWidget(fold);
    page->addWidget(card);
    page->addStretch(1);
    window.resize(600, 500);
    window.show();
    pobitest::settleView();
    // The resize comes straight after the opening starts, so the height the fold was heading for
    // is out of date while it is still moving.
    if (whileOpening) fold->setOpen(true);
    // From 600 to 160 wide the note wraps into more lines, so a fold that kept its old height
    // would cut it.
    window.resize(160, 500);
    if (whileOpening)
      pobitest::waitUntil([&] { return fold->height() == note->heightForWidth(fold->width()); }, 5000);
    pobitest::settleView();
    // The right height is asked of the note itself, so the check does not depend on the font or on
    // how many lines it wraps into.
    EXPECT_EQ(fold->height(), note->heightForWidth(fold->width())) << "the note is cut";
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    // The card has to grow along with the fold, or the last lines would be drawn outside it.
    EXPECT_LE(fold->geometry().bottom(), card->height()) << "the note spills past the card";
  }
}

TEST(FoldAndNotDone, StatesTheCallerGives) {
  FoldChevron still(true);
  still.show();
  QTest::mouseClick(&still, Qt::LeftButton);  // no callback: nothing happens
  FoldBody body(true, new QLabel(QStringLiteral("x")));
  body.setOpen(false);
  // The time is the one the motion settings give for this very widget, not a number of the fold's
  // own.
  EXPECT_EQ(body.animationMs(), PobiMotion::of(&body).resize);

  int opened = 0, nudges = 0;
  // Given both a nudge action and the nudged state, so the row has to choose between the two
  // looks.
  NotDoneRow nudged({.rowKey = QStringLiteral("row"), .personName = QStringLiteral("Ana"), .title = QStringLiteral("Flat 2"),
                     .subtitle = QString(), .metaLine = QStringLiteral("Ana · not done"), .onTap = [&] { ++opened; },
                     .onNudge = [&] { ++nudges; }, .nudged = true, .nudgedKey = QStringLiteral("nudged")});
  nudged.resize(390, 80);
  nudged.show();
  ASSERT_NE(nudged.pill(), nullptr);
  EXPECT_FALSE(nudged.pill()->takesTap()) << "the nudged look wins and has no tap of its own";
  QTest::mouseClick(nudged.findChild<QWidget*>(QStringLiteral("nudged")), Qt::LeftButton, {}, QPoint(5, 5));
  // The action is present but must not be reached through the pill that only says it has been
  // done.
  EXPECT_EQ(nudges, 0);
  NotDoneRow plain({.rowKey = QStringLiteral("row2"), .personName = QStringLiteral("Ana"), .title = QStringLiteral("Flat 3")});
  // With neither an action nor a nudged state the row makes no pill at all.
  EXPECT_EQ(plain.pill(), nullptr);
}

TEST(SwipeRules, ThresholdsAndRubberBand) {
  // Half of this, 150, is the line between springing back and going through.
  const double w = 300;
  struct Case {
    const char* name;
    double drag, velocity, last;
    bool locked;
    SwipeRules::Release release;
  };
  // Speed counts as added distance: 60 + 99.8 = 159.8 passes the line of 150, while 40 + 99.8 =
  // 139.8 does not. A fast fling whose last move went back springs back, however great its speed.
  // A locked row reports locked and is never removed.
  const Case cases[] = {
      {"49 % without speed", 147, 0, 1, false, SwipeRules::Release::springBack},
      {"51 % without speed", 153, 0, 1, false, SwipeRules::Release::commit},
      {"a short throw", 60, 200, 1, false, SwipeRules::Release::commit},   // 60 + 99.8
      {"a weak throw", 40, 200, 1, false, SwipeRules::Release::springBack},  // 40 + 99.8
      {"a fling back", 140, 2000, -1, false, SwipeRules::Release::springBack},
      {"locked past half", 400, 0, 1, true, SwipeRules::Release::locked},
  };
  for (const Case& c : cases) EXPECT_EQ(SwipeRules::decide(c.drag, c.velocity, c.last, w, c.locked), c.release) << c.name;
  // However far the finger goes, the locked row gives way less and less; an unlocked one follows
  // and stops at its own width.
  EXPECT_LT(SwipeRules::shown(1e6, w, true), w) << "a locked row never reaches the width";
  EXPECT_EQ(SwipeRules::shown(400, w, false), w);
  // The way back from the shown offset to the drag must undo the rubber band, so that a locked row
  // at 120 gives 120 again.
  EXPECT_NEAR(SwipeRules::rawForShown(SwipeRules::shown(120, w, true), w), 120, 1e-6);
}

TEST(SwipeToRemove, YesFoldsAndRemovesOnceNoSpringsBack) {
  // Captured by reference, so the same row can be told no the first time and yes the second.
  bool answer = false;
  int asked = 0, removed = 0;
  SwipeToRemove row({.content = new QLabel(QStringLiteral("row")),
                     .confirm = [&]() -> QCoro::Task<bool> { ++asked; co_return answer; },
                     .onRemoved = [&]() -> QCoro::Task<void> { ++removed; co_return; },
                     .panelColor = AppTheme::colors().danger});
  row.resize(300, 56);
  row.show();
  row.dragStart();
  // 200 of 300 is past half, so letting go without speed is enough to ask.
  row.dragUpdate(200);
  row.dragEnd(0);
  // The question is put before dragEnd returns, with no turn of the event loop in between.
  EXPECT_EQ(asked, 1);
  // The way back is animated, so both the end of the commit and the return of the offset are
  // waited for.
  ASSERT_TRUE(pobitest::waitUntil([&] { return !row.committing() && row.offset() < 0.5; }, 2000)) << "no: back";
  answer = true;
  row.dragStart();
  row.dragUpdate(200);
  row.dragEnd(0);
  row.dragStart();  // ignored while committing
  row.dragUpdate(200);
  row.dragEnd(0);
  ASSERT_TRUE(pobitest::waitUntil([&] { return row.removed(); }, 2000));
  // Two questions for three drags: one answered no, one answered yes, and none for the drag made
  // while the row was going.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(removed, 1);

  std::vector<HapticKind> haptics;
  // Catches the haptics in a list in place of playing them, so their kind and number can be
  // checked.
  AppHaptics::setSink([&](HapticKind k) { haptics.push_back(k); });
  int lockedRuns = 0;
  SwipeToRemove locked({.content = new QLabel(QStringLiteral("row")), .locked = true, .onLocked = [&] { ++lockedRuns; }});
  locked.resize(300, 56);
  locked.show();
  locked.dragStart();
  locked.dragUpdate(2000);
  // Dragged nearly seven times its width, the locked row still shows less than its full width of
  // travel.
  EXPECT_LT(locked.offset(), 300);
  locked.dragEnd(0);
  // The sink refers to a local list, so it is taken off before the list goes. The failure signal
  // has already come by then, as dragEnd sends it directly.
  AppHaptics::setSink({});
  EXPECT_EQ(lockedRuns, 1);
  EXPECT_EQ(haptics, std::vector<HapticKind>{HapticKind::failure});
}

TEST(PointerGeometry, PlacesTheCardWhereItFits) {
  const QRectF area(0, 0, 390, 800);
  // The control's centre is at 20 + 40 = 60. A card 300 wide centred there would start at -90, so
  // it is held at 14; the arrow is then 60 - 14 = 46 along it, and the card's centre is 14 + 150 -
  // 60 = 104 off the control's.
  const auto below = pointerGeometry(QRectF(20, 100, 80, 40), area, 112);
  ASSERT_TRUE(below);
  EXPECT_TRUE(below->below);
  EXPECT_EQ(below->cardWidth, 300);
  EXPECT_EQ(below->arrow, 46) << "card kept 14 inside, arrow under the control's centre";
  EXPECT_EQ(below->cardShift, 14 + 150 - 60);
  // Under this control only 800 - 740 = 60 is left, less than the card's 112, while above it there
  // is plenty.
  const auto above = pointerGeometry(QRectF(150, 700, 80, 40), area, 112);
  ASSERT_TRUE(above);
  EXPECT_FALSE(above->below);
  // The control runs from 100 to 560 in a height of 640, which leaves 100 above and 80 below, both
  // less than 112.
  EXPECT_FALSE(pointerGeometry(QRectF(150, 100, 80, 460), QRectF(0, 0, 390, 640), 112)) << "room neither side";
  EXPECT_FALSE(pointerGeometry(QRectF(20, 100, 80, 40), QRectF(0, 0, 187, 800), 112)) << "narrower than 160";
  // The card keeps 14 free on each side, so 188 leaves just 160, while 187 leaves 159 and gives no
  // card.
  EXPECT_TRUE(pointerGeometry(QRectF(20, 100, 80, 40), QRectF(0, 0, 188, 800), 112));
  EXPECT_FALSE(pointerGeometry(QRectF(20, -5, 80, 40), area, 112)) << "partly scrolled away";
  EXPECT_TRUE(pointerGeometry(QRectF(20, -0.4, 80, 40), area, 112)) << "half a point of tolerance";
}

// Gives each test its own preferences, a container with one signed-in worker, and a phone-sized
// window to put tips in.
class PointerTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The preferences live in a temporary folder, so what one test marks as seen is unknown to the
    // next.
    prefs = std::make_unique<pobi::Prefs>(dir.path());
    // Member m1 of organisation o1: these two ids go into the keys under which a tip is remembered
    // as seen.
    container = std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
        .overrides = {sharedPreferencesProvider.overrideWithValue(prefs.get()),
                      currentUserIdProvider.overrideWithValue(std::optional<QString>(QStringLiteral("m1"))),
                      profileProvider.overrideWithValue(ProfileValue(member("m1", "worker")))}});
    (void)pobitest::waitUntil([&] { return container->read(profileProvider).hasValue(); }, 1000);
    window.resize(390, 844);
    // The layout is made here because tip() only adds to it.
    new QVBoxLayout(&window);
  }
  // Adds a tip around a fixed-size label and hands it to the window, which owns it from then on.
  // It asks to be shown at once; whether it is depends on the keys and on the other tips.
  PointerTip* tip(PointerId id, const QString& key) {
    auto* button = new QLabel(key);
    button->setFixedSize(120, 44);
    auto* t = new PointerTip({.id = id, .show = true, .title = QStringLiteral("Tap here"), .body = QStringLiteral("to start."),
                              .child = button, .container = container.get()});
    window.layout()->addWidget(t);
    return t;
  }
  // Members are destroyed from the last to the first, and this order relies on it: the window goes
  // with its tips before the container they point to, the container before the preferences it was
  // handed, and the folder last.
  QTemporaryDir dir;
  std::unique_ptr<pobi::Prefs> prefs;
  std::unique_ptr<pobi::ProviderContainer> container;
  QWidget window;
};

TEST_F(PointerTipTest, OneAtATimeAndSeenOnceClosed) {
  PointerTip* first = tip(PointerId::clockIn, QStringLiteral("a"));
  PointerTip* second = tip(PointerId::firstFlat, QStringLiteral("b"));
  window.show();
  // Which of the two comes first is not laid down, so the test takes whichever shows and works out
  // the other from it.
  ASSERT_TRUE(pobitest::waitUntil([&] { return first->showing() || second->showing(); }, 2000));
  PointerTip* shown = first->showing() ? first : second;
  PointerTip* waiting = shown == first ? second : first;
  EXPECT_FALSE(waiting->showing());
  // Showing is the tip's decision; the card becomes visible some time later and is waited for
  // separately.
  ASSERT_TRUE(pobitest::waitUntil([&] { return shown->card()->isVisible(); }, 1000));
  EXPECT_EQ(shown->card()->objectName(), QStringLiteral("pointer-") + pointerIdName(shown == first ? PointerId::clockIn : PointerId::firstFlat));
  QTest::qWait(300);  // the fade-in completes
  QTest::mouseClick(shown->card()->gotIt(), Qt::LeftButton);
  ASSERT_TRUE(pobitest::waitUntil([&] { return !shown->showing() && waiting->showing(); }, 2000))
      << "the waiting tip shows once the first is closed";
  const PointerId closedId = shown == first ? PointerId::clockIn : PointerId::firstFlat;
  // Closing writes the seen mark under the tip, the member and the organisation, so it holds for
  // this member in this organisation.
  EXPECT_EQ(prefs->getBool(pointerSeenKey(closedId, "m1", "o1")), true);
  EXPECT_TRUE(shown->done());
}

// The ring stands on its control grown by 12 on every side, and the card under it, also after the
// control moves without changing its size: pushed down inside its own column, or with the column that
// holds it.
TEST_F(PointerTipTest, TheRingAndTheCardFollowTheirControlWhenItMoves) {
  for (const bool ownColumn : {true, false}) {
    SCOPED_TRACE(ownColumn ? "its own column" : "the column holding it");
    QWidget page;
    page.resize(390, 844);
    auto* above = new QWidget;
    above->setFixedHeight(20);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    auto* gap = new QWidget;
    gap->setFixedHeight(10);
    column->addWidget(gap);
    auto* button = new QLabel(QStringLiteral("a"));
    button->setFixedSize(120, 44);
    auto* t = new PointerTip({.id = PointerId::clockIn, .show = true, .title = QStringLiteral("Tap here"),
                              .body = QStringLiteral("to start."), .child = button, .container = container.get()});
    // Aligned left, the tip keeps the size of its button and does not stretch with the column, so
    // the ring has a fixed size to match.
    column->addWidget(t, 0, Qt::AlignLeft);
    column->addStretch(1);
    auto* outer = new QVBoxLayout(&page);
    outer->addWidget(above);
    outer->addWidget(holder, 1);  // room to spare: what moves keeps its size all along
    page.show();
    ASSERT_TRUE(pobitest::waitUntil([&] { return t->showing() && t->ring() && t->ring()->isVisible(); }, 2000));
    // Compares the ring with the control's place on the page at the moment of asking, so it can be
    // polled while the layout is still moving.
    const auto onControl = [&] {
      const QRect control(t->mapTo(&page, QPoint(0, 0)), t->size());
      return t->ring()->geometry() == control.adjusted(-12, -12, 12, 12);
    };
    ASSERT_TRUE(pobitest::waitUntil(onControl, 1000));
    // The card's place is kept relative to the ring, which lets the later check ignore how far the
    // two have moved.
    const QPoint cardFromRing = t->card()->pos() - t->ring()->pos();
    const QPoint before = t->mapTo(&page, QPoint(0, 0));
    (ownColumn ? gap : above)->setFixedHeight(80);
    // A changed fixed height moves things only when the layout runs next, so the move is waited
    // for.
    ASSERT_TRUE(pobitest::waitUntil([&] { return t->mapTo(&page, QPoint(0, 0)) != before; }, 1000));
    // The gap grows from 10 to 80 and moves the control by 70; the strip above grows from 20 to 80
    // and moves it by 60.
    EXPECT_EQ(t->mapTo(&page, QPoint(0, 0)), before + QPoint(0, ownColumn ? 70 : 60)) << "moved, not resized";
    EXPECT_TRUE(pobitest::waitUntil(onControl, 1000))
        << "ring at " << t->ring()->y() << ", control at " << t->mapTo(&page, QPoint(0, 0)).y();
    EXPECT_EQ(t->ring()->size(), t->size() + QSize(24, 24));
    EXPECT_EQ(t->card()->pos() - t->ring()->pos(), cardFromRing) << "the card goes with it";
    // Placed again as it fades in, the card keeps the height of its words.
    ASSERT_TRUE(pobitest::waitUntil([&] { return t->card()->gotIt()->isVisible(); }, 1000));
    // A second placing must not squeeze the card: its height is still what its layout needs at its
    // width.
    EXPECT_EQ(t->card()->height(), t->card()->layout()->totalHeightForWidth(t->card()->width()));
    EXPECT_GT(t->card()->cardHeight(), 60);
  }
}

TEST_F(PointerTipTest, SeenKeyKeepsItAwayAndDropsThePendingKey) {
  // Both marks are set, which is the conflict under test: seen wins, and the pending mark is
  // cleared away.
  prefs->setBool(pointerSeenKey(PointerId::clockIn, "m1", "o1"), true);
  prefs->setBool(pointerPendingKey(PointerId::clockIn, "m1", "o1"), true);
  PointerTip* t = tip(PointerId::clockIn, QStringLiteral("a"));
  window.show();
  // There is no event to wait for when nothing should happen, so the tip simply gets time in which
  // it could have appeared.
  QTest::qWait(50);
  EXPECT_FALSE(t->showing());
  EXPECT_TRUE(t->done());
  EXPECT_FALSE(prefs->contains(pointerPendingKey(PointerId::clockIn, "m1", "o1")));
  // Without a profile, or with one of somebody else, there is no identity to build a key from.
  EXPECT_FALSE(pointerIdentity(QStringLiteral("m1"), nullptr));
  const Profile other = member("m2", "worker");
  EXPECT_FALSE(pointerIdentity(QStringLiteral("m1"), &other)) << "a profile of another member";
}

TEST(SignatureFormat, StampsInTheViewersZone) {
  OrgClock::setTimezone(QStringLiteral("Europe/London"));
  // In early March London is on UTC, so 14:05 on the wall is 14:05 UTC as well.
  const QDateTime at = wallToUtc(WallTime(QDate(2025, 3, 4), QTime(14, 5)), QStringLiteral("Europe/London"));
  const QDateTime sameDay = at.addSecs(3600), nextDay = at.addDays(1);
  // Read on the same day the stamp is only the time; read a day later it also gives the date.
  EXPECT_EQ(SignatureFormat::stamp(at, "Europe/London", false, sameDay), QStringLiteral("14:05"));
  EXPECT_EQ(SignatureFormat::stamp(at, "Europe/London", false, nextDay), QStringLiteral("4 Mar, 14:05"));
  // The same instant is 09:05 in New York, five hours behind, and here the stamp names the city so
  // that the hour is not misread.
  EXPECT_EQ(SignatureFormat::stamp(at, "America/New_York", false, sameDay), QStringLiteral("09:05 New York"));
  const auto& t = texts();
  // Each part may be missing and the sentence closes up around it; only with neither a name nor a
  // time is there no line at all.
  EXPECT_EQ(SignatureFormat::line(at, t, QStringLiteral("Ana"), QStringLiteral("Approved"), "Europe/London", sameDay),
            QStringLiteral("Approved by Ana · 14:05"));
  EXPECT_EQ(SignatureFormat::line(std::nullopt, t, QStringLiteral("Ana"), QStringLiteral("Approved"), "Europe/London"),
            QStringLiteral("Approved by Ana"));
  EXPECT_EQ(SignatureFormat::line(at, t, std::nullopt, QStringLiteral("Added"), "Europe/London", sameDay),
            QStringLiteral("Added 14:05"));
  EXPECT_EQ(SignatureFormat::line(std::nullopt, t, std::nullopt, QStringLiteral("Added"), "Europe/London"), std::nullopt);
  // In Arabic the Latin name and the stamp each keep their own run: the day stays with its month.
  const auto ar = lookupAppLocalizations(L10nLocale(QStringLiteral("ar")));
  const QString line =
      *SignatureFormat::line(at, *ar, QStringLiteral("Ana"), QStringLiteral("\u0648\u0627\u0641\u0642"), "Europe/London", nextDay);
  // U+2068 opens an isolated run and U+2069 closes it, so the Latin name keeps its own direction
  // inside the Arabic sentence.
  EXPECT_TRUE(line.contains(QStringLiteral("\u2068Ana\u2069"))) << line.toStdString();
  // Two openings: one for the name and one for the whole stamp, day, month and time together.
  EXPECT_EQ(line.count(QChar(0x2068)), 2) << line.toStdString();
  QHash<QString, Profile> people{{"u1", Profile::fromJson({{"id", "u1"}, {"org_id", "o1"}, {"username", "bo"}})}};
  // This profile has no full name, so the user name signs in its place; an id not in the map gives
  // no name.
  EXPECT_EQ(signerName(people, QStringLiteral("u1")), QStringLiteral("bo"));
  EXPECT_EQ(signerName(people, QStringLiteral("u2")), std::nullopt);
}

// Made before it is put in its place, a line never shows as a window of its own; in its place it
// shows, and one with nothing to say stays hidden.
TEST(SignatureFormat, ALineShowsOnlyInItsPlace) {
  QWidget page;
  auto* column = new QVBoxLayout(&page);
  page.show();
  // Made without a parent on purpose: in Qt a widget like that would open as a window if it showed
  // itself now.
  auto* said = new SignatureLine({.verb = QStringLiteral("Approved"), .name = QStringLiteral("Ana")});
  auto* silent = new SignatureLine({.verb = QStringLiteral("Approved")});
  EXPECT_FALSE(said->isVisible());
  column->addWidget(said);
  column->addWidget(silent);
  // Qt shows a widget added to the layout of a visible parent through a queued call, so the queue
  // has to run first.
  QCoreApplication::processEvents();
  EXPECT_TRUE(said->isVisible());
  EXPECT_FALSE(said->isWindow());
  EXPECT_FALSE(silent->isVisible());
}

TEST(PauseLines, LengthsAndWording) {
  const QString zone = QStringLiteral("Europe/London");
  const QDateTime start = wallToUtc(WallTime(QDate(2025, 3, 4), QTime(23, 30)), zone);
  // Builds a pause from minutes after the start and from stored seconds. Either may be left out:
  // no end means the pause is still going on, and a negative end lies before the start.
  auto pause = [&](std::optional<qint64> endMin, std::optional<qint64> stored) {
    WorkPause p;
    p.id = QStringLiteral("p");
    p.pausedAt = pobi::Instant::fromDateTime(start);
    if (endMin) p.resumedAt = pobi::Instant::fromDateTime(start.addSecs(*endMin * 60));
    p.seconds = stored;
    return p;
  };
  const QDateTime now = start.addSecs(75 * 60);
  // A pause without an end is counted up to now: 75 minutes, written as 1 h 15 min.
  EXPECT_EQ(pauseLineText(pause({}, {}), zone, now, texts()), QStringLiteral("Still paused since 23:30 · 1 h 15 min"));
  EXPECT_EQ(pauseLineText(pause(45, {}), zone, now, texts()), QStringLiteral("23:30 → 00:15 · 45 min"))
      << "across midnight: clock times only";
  // By the clock this pause lasted 45 minutes, but the 120 stored seconds are taken and give 2.
  EXPECT_EQ(pauseMinutes(pause(45, 120), now), 2) << "stored seconds win";
  // Ten minutes below zero is raised to 0, so a pause never has a negative length.
  EXPECT_EQ(pauseMinutes(pause(-10, {}), now), 0) << "an end before the start";
  PauseLines empty({}, zone);
  // With no pauses the view asks for no height and leaves no empty gap where it stands.
  EXPECT_EQ(empty.sizeHint().height(), 0);
}

TEST(IntroPhotoTile, MarkFollowsTheReadingDirection) {
  // The mark is 20 square and keeps 6 from the bottom and from the starting edge: 66 - 20 - 6 = 40
  // down, and right to left 100 - 20 - 6 = 74 across.
  EXPECT_EQ(IntroPhotoTile::markRect({100, 66}, Qt::LeftToRight), QRectF(6, 40, 20, 20));
  EXPECT_EQ(IntroPhotoTile::markRect({100, 66}, Qt::RightToLeft), QRectF(74, 40, 20, 20));
  IntroPhotoTile tile;
  // Asked to be 200 tall, the tile keeps its own fixed height.
  tile.resize(40, 200);
  EXPECT_EQ(tile.height(), IntroPhotoTile::kHeight);
}

}  // namespace
}  // namespace app
