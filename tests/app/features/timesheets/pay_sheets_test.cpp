// The pay sheets that collect one entry: a bonus or deduction, and a payment. What each accepts and
// refuses, what it hands back, and how it looks.
#include "app/core/money/money.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/features/timesheets/ui/add_adjustment_sheet.h"
#include "app/features/timesheets/ui/record_payment_sheet.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Tests two sheets that each collect one entry and hand it back through a task. The sheets are
// first driven directly, with text set and the entry, message or save button inspected, and then
// opened in a window and saved with a tap to see what the caller receives. Adjustments are bounded
// by a date range and, for deductions, by the pay left; a payment is bounded by what is owed.
// Amounts are in pence throughout.
const QDate kFirst(2026, 6, 1);
const QDate kLast(2026, 6, 7);

// The defaults describe an easy case: £100.00 of gross pay with all of it left, and a day inside
// the range. Tests override just the bound they are about. Gross is the base for a percentage, and
// pay left is the ceiling for a deduction.
AdjustmentAsk ask(AdjustmentDirection direction, qint64 gross = 10000, qint64 left = 10000,
                  QDate initial = QDate(2026, 6, 3)) {
  return {.direction = direction,
          .first = kFirst,
          .last = kLast,
          .grossPence = gross,
          .payLeftPence = left,
          .initialDay = initial,
          .today = QDate(2026, 6, 5),
          .personName = QStringLiteral("Hannah Price")};
}

const AppLocalizations& en() { return AppLocalizations::of(nullptr); }

// Returns the last visible sheet of the type, or null. Hidden ones are skipped because a window
// used for several cases may still hold a sheet that has closed.
template <typename T>
T* openSheet(sheettest::Window& w) {
  T* found = nullptr;
  for (auto* s : w.window.findChildren<T*>())
    if (s->isVisible()) found = s;
  return found;
}

// Works on sheets that were never shown, since isVisibleTo asks about the state relative to root.
bool shows(QWidget* root, const char* key) {
  auto* v = root->findChild<QWidget*>(QString::fromLatin1(key));
  return v && v->isVisibleTo(root);
}

TEST(AddAdjustmentSheet, ReadsTheValueInHundredthsAndRefusesWhatIsOutOfBounds) {
  struct Case {
    const char* what;
    // The same number means different things by kind: 12.5 as a percent is 1250 basis points, and
    // 12 as an amount is 1200 pence. Both are hundredths, so one expected column serves the two. A
    // comma is dropped, not read as a decimal point, which turns "12,50" into 1250 pounds, or
    // 125000 pence.
    AdjustmentKind kind;
    const char* typed;
    std::optional<qint64> value;  // none: refused
    QString error{};
  } cases[] = {
      {"a percent with a decimal", AdjustmentKind::percent, "12.5", 1250},
      {"the whole pay", AdjustmentKind::percent, "100", 10000},
      {"the smallest percent", AdjustmentKind::percent, "0.01", 1},
      {"above the whole pay", AdjustmentKind::percent, "100.01", std::nullopt, en().dedInvalidPercent()},
      {"no percent", AdjustmentKind::percent, "0", std::nullopt, en().dedInvalidPercent()},
      {"a negative percent", AdjustmentKind::percent, "-3", std::nullopt, en().dedInvalidPercent()},
      {"a comma groups thousands", AdjustmentKind::amount, "12,50", 125000},
      {"the currency sign is tolerated", AdjustmentKind::amount, "£12", 1200},
      {"a typed percent sign is ignored", AdjustmentKind::amount, "15%", 1500},
      {"three decimals", AdjustmentKind::amount, "12.345", std::nullopt, en().dedInvalidAmount()},
      {"nothing typed", AdjustmentKind::amount, "  ", std::nullopt, en().dedInvalidAmount()},
  };
  for (const Case& c : cases) {
    AddAdjustmentSheet sheet(ask(AdjustmentDirection::bonus));
    sheet.setKind(c.kind);
    sheet.setValueText(QString::fromUtf8(c.typed));
    // check() does both jobs: it returns the entry when the input is good, and otherwise returns
    // nothing and leaves the message in error().
    const std::optional<AdjustmentEntry> entry = sheet.check();
    if (!c.value) {
      EXPECT_FALSE(entry) << c.what;
      EXPECT_EQ(sheet.error().value_or(QString()), c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(entry) << c.what;
    EXPECT_FALSE(sheet.error()) << c.what;
    const bool percent = c.kind == AdjustmentKind::percent;
    // The kind decides which of the two fields is filled; the other must stay empty, so a reader
    // of the entry cannot mistake one for the other.
    EXPECT_EQ(entry->percentBasisPoints, percent ? c.value : std::nullopt) << c.what;
    EXPECT_EQ(entry->amountPence, percent ? std::nullopt : c.value) << c.what;
    EXPECT_EQ(entry->kind, c.kind) << c.what;
  }
}

TEST(AddAdjustmentSheet, ADeductionStaysWithinThePayLeft) {
  struct Case {
    const char* what;
    AdjustmentKind kind;
    const char* typed;
    // A percentage is taken from the gross but compared with what is left. Half of 10000 is 5000,
    // which is over 4000 and refused; 40% is exactly 4000 and accepted, as the limit itself is
    // allowed.
    qint64 gross, left;
    bool accepted;
  } cases[] = {
      {"exactly what is left", AdjustmentKind::amount, "40.00", 10000, 4000, true},
      {"a penny more", AdjustmentKind::amount, "40.01", 10000, 4000, false},
      {"half of the gross is more than is left", AdjustmentKind::percent, "50", 10000, 4000, false},
      {"a percent that rounds to what is left", AdjustmentKind::percent, "40", 10000, 4000, true},
  };
  for (const Case& c : cases) {
    AddAdjustmentSheet sheet(ask(AdjustmentDirection::deduction, c.gross, c.left));
    sheet.setKind(c.kind);
    sheet.setValueText(QString::fromUtf8(c.typed));
    const std::optional<AdjustmentEntry> entry = sheet.check();
    EXPECT_EQ(entry.has_value(), c.accepted) << c.what;
    // The message quotes what is left, not what was typed, so it is the same for an amount and a
    // percentage.
    if (!c.accepted) EXPECT_EQ(sheet.error(), en().dedExceeds(QStringLiteral("£40.00"))) << c.what;
  }
  // A bonus has no ceiling as an amount, whatever is left.
  AddAdjustmentSheet bonus(ask(AdjustmentDirection::bonus, 10000, 0));
  // That is 500000 pence against a gross of 10000 with nothing left.
  bonus.setValueText(QStringLiteral("5000"));
  EXPECT_TRUE(bonus.check());
}

// The same figures are given to both directions: with no pay left a deduction explains itself and
// blocks saving, while a bonus adds to the pay and stays open.
TEST(AddAdjustmentSheet, NothingLeftToDeductFromDisablesSavingButNotABonus) {
  AddAdjustmentSheet deduction(ask(AdjustmentDirection::deduction, 10000, 0));
  EXPECT_TRUE(deduction.nothingLeft());
  EXPECT_TRUE(shows(&deduction, "ded-nothing-left"));
  EXPECT_FALSE(deduction.findChild<GlassSheetButton*>("ded-save")->actionEnabled());
  AddAdjustmentSheet bonus(ask(AdjustmentDirection::bonus, 10000, 0));
  EXPECT_FALSE(bonus.nothingLeft());
  EXPECT_FALSE(shows(&bonus, "ded-nothing-left"));
  EXPECT_TRUE(bonus.findChild<GlassSheetButton*>("ded-save")->actionEnabled());
}

// A day outside the range is moved to the nearest end, both when the sheet is built and when
// setDate is called: 20 May becomes 1 June, and 30 June or 1 July becomes 7 June.
TEST(AddAdjustmentSheet, TheDayStaysInsideTheRange) {
  EXPECT_EQ(AddAdjustmentSheet(ask(AdjustmentDirection::bonus, 1, 1, QDate(2026, 5, 20))).date(), kFirst);
  EXPECT_EQ(AddAdjustmentSheet(ask(AdjustmentDirection::bonus, 1, 1, QDate(2026, 6, 30))).date(), kLast);
  AddAdjustmentSheet sheet(ask(AdjustmentDirection::bonus));
  EXPECT_EQ(sheet.date(), QDate(2026, 6, 3));
  sheet.setDate(QDate(2026, 7, 1));
  EXPECT_EQ(sheet.date(), kLast);
}

TEST(AddAdjustmentSheet, SwitchingKindOrTypingClearsTheMessageAndKeepsTheText) {
  AddAdjustmentSheet sheet(ask(AdjustmentDirection::deduction));
  sheet.show();
  auto* value = sheet.findChild<QLineEdit*>("ded-value");
  ASSERT_TRUE(value);
  // Zero is refused both as an amount and as a percent, so the same text can raise the message
  // before and after the switch.
  sheet.setValueText(QStringLiteral("0"));
  EXPECT_FALSE(sheet.check());
  EXPECT_TRUE(shows(&sheet, "ded-error"));
  sheet.setKind(AdjustmentKind::percent);
  EXPECT_FALSE(sheet.error());
  EXPECT_FALSE(shows(&sheet, "ded-error"));
  EXPECT_EQ(value->text(), "0");
  // Raises the message again, because the switch of kind has just cleared it and the typing below
  // needs one to clear.
  EXPECT_FALSE(sheet.check());
  QTest::keyClicks(value, "5");
  EXPECT_FALSE(sheet.error()) << "typing clears it";
  // The key lands after the kept "0", which shows that neither the switch nor the refusal emptied
  // the field.
  EXPECT_EQ(value->text(), "05");
}

TEST(AddAdjustmentSheet, HandsBackTheEntryWithATrimmedReasonThroughItsSheet) {
  // One window serves both cases, so each sheet has to be fully closed before the next one opens.
  sheettest::Window w;
  struct Case {
    const char* what;
    const char* reason;
    std::optional<QString> sent;
  } cases[] = {
      {"a reason of spaces is none", "   ", std::nullopt},
      {"a reason is trimmed", "  Late cover \n", QStringLiteral("Late cover")},
  };
  for (const Case& c : cases) {
    auto outcome = sheettest::watchTask(showAddAdjustmentSheet(w.base, ask(AdjustmentDirection::deduction)));
    sheettest::finishMotion(w.nav);
    auto* sheet = openSheet<AddAdjustmentSheet>(w);
    ASSERT_TRUE(sheet) << c.what;
    sheet->setValueText(QStringLiteral("12.50"));
    sheet->setReason(QString::fromUtf8(c.reason));
    sheettest::tap(sheet->findChild<GlassSheetButton*>("ded-save"));
    // The result comes after the tap, not during it, so the events are pumped until the task ends.
    ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; })) << c.what;
    sheettest::finishMotion(w.nav);
    // There are two layers to check before reading: the task's own result, and the optional entry
    // inside it.
    ASSERT_TRUE(outcome->value && *outcome->value) << c.what;
    const AdjustmentEntry& e = **outcome->value;
    EXPECT_EQ(e.amountPence, 1250) << c.what;
    EXPECT_EQ(e.direction, AdjustmentDirection::deduction) << c.what;
    // No day was picked, so the initial one from ask() is handed back.
    EXPECT_EQ(e.date, QDate(2026, 6, 3)) << c.what;
    EXPECT_EQ(e.reason, c.sent) << c.what;
  }
}

TEST(RecordPaymentSheet, OpensOnWhatIsOwedAndRefusesMore) {
  RecordPaymentSheet sheet(4250);
  auto* amount = sheet.findChild<QLineEdit*>("pay-amount");
  ASSERT_TRUE(amount);
  // The field starts with the whole debt, 4250 pence as "42.50", and the button repeats the sum in
  // its label.
  EXPECT_EQ(amount->text(), "42.50");
  EXPECT_EQ(sheet.saveButton()->options().label, en().balSaveButton(QStringLiteral("£42.50")));
  EXPECT_TRUE(sheet.saveButton()->actionEnabled());
  struct Case {
    const char* what;
    const char* typed;
    bool enabled;
    // Set apart from enabled because a disabled button has several causes: 42.51 is over the debt
    // and gets the message about too much, while zero, a negative sum and letters must not.
    bool tooMuch;
  } cases[] = {
      {"the exact sum owed", "42.50", true, false},
      {"a penny more", "42.51", false, true},
      {"nothing", "0", false, false},
      {"a negative sum", "-5", false, false},
      {"not a number", "abc", false, false},
      {"a part", "10", true, false},
  };
  for (const Case& c : cases) {
    // The button and the message follow the text at once; save() is not called in this loop.
    sheet.setAmountText(QString::fromUtf8(c.typed));
    EXPECT_EQ(sheet.saveButton()->actionEnabled(), c.enabled) << c.what;
    EXPECT_EQ(sheet.shownError() == en().balTooMuch(QStringLiteral("£42.50")), c.tooMuch) << c.what;
  }
}

TEST(RecordPaymentSheet, NothingOwedOpensEmptyAndRefusesEveryAmount) {
  RecordPaymentSheet sheet(0);
  EXPECT_EQ(sheet.findChild<QLineEdit*>("pay-amount")->text(), "");
  // With no amount in the field the label shows a dash in place of a sum.
  EXPECT_EQ(sheet.saveButton()->options().label, en().balSaveButton(QStringLiteral("—")));
  EXPECT_FALSE(sheet.saveButton()->actionEnabled());
  sheet.setAmountText(QStringLiteral("5"));
  EXPECT_EQ(sheet.shownError(), en().balTooMuch(QStringLiteral("£0.00")));
  EXPECT_FALSE(sheet.saveButton()->actionEnabled());
  sheet.setAmountText(QString());
  // Called directly, as the button is disabled. save() therefore has to check the amount itself
  // and explain the refusal.
  sheet.save();
  EXPECT_EQ(sheet.shownError(), en().dedInvalidAmount()) << "saving nothing says why";
}

TEST(RecordPaymentSheet, HandsBackTheAmountAndATrimmedNote) {
  sheettest::Window w;
  struct Case {
    const char* what;
    const char* note;
    std::optional<QString> sent;
  } cases[] = {
      {"a note of spaces is none", "   ", std::nullopt},
      {"a note is trimmed", " Cash, Friday ", QStringLiteral("Cash, Friday")},
  };
  for (const Case& c : cases) {
    auto outcome = sheettest::watchTask(showRecordPaymentSheet(w.base, 4250));
    sheettest::finishMotion(w.nav);
    auto* sheet = openSheet<RecordPaymentSheet>(w);
    ASSERT_TRUE(sheet) << c.what;
    sheet->setNote(QString::fromUtf8(c.note));
    // The amount is left untouched, so the 4250 expected below is the sum the sheet filled in by
    // itself.
    sheettest::tap(sheet->saveButton());
    ASSERT_TRUE(sheettest::pumpUntil([&] { return outcome->done; })) << c.what;
    sheettest::finishMotion(w.nav);
    ASSERT_TRUE(outcome->value && *outcome->value) << c.what;
    EXPECT_EQ((*outcome->value)->amountPence, 4250) << c.what;
    EXPECT_EQ((*outcome->value)->note, c.sent) << c.what;
  }
}

// Covers the ordinary state of each sheet and the refused ones, since messages and disabled
// buttons change the layout too.
TEST(PaySheetShots, BothSizesInEnglishAndArabic) {
  pobitest::shootSheetVariants(QStringLiteral("add-bonus-sheet"), [](const pobitest::ShotVariant&) {
    auto* s = new AddAdjustmentSheet(ask(AdjustmentDirection::bonus));
    s->setValueText(QStringLiteral("25.00"));
    s->setReason(QStringLiteral("Covered the Sunday round"));
    return s;
  });
  pobitest::shootSheetVariants(QStringLiteral("add-deduction-sheet-refused"), [](const pobitest::ShotVariant&) {
    auto* s = new AddAdjustmentSheet(ask(AdjustmentDirection::deduction, 10000, 4000));
    // Half of the 10000 gross is 5000, more than the 4000 left. check() has to be called for the
    // message to be in the picture, and its result is not needed.
    s->setKind(AdjustmentKind::percent);
    s->setValueText(QStringLiteral("50"));
    (void)s->check();
    return s;
  });
  pobitest::shootSheetVariants(QStringLiteral("add-deduction-sheet-nothing-left"), [](const pobitest::ShotVariant&) {
    return new AddAdjustmentSheet(ask(AdjustmentDirection::deduction, 10000, 0));
  });
  pobitest::shootSheetVariants(QStringLiteral("record-payment-sheet"), [](const pobitest::ShotVariant&) {
    auto* s = new RecordPaymentSheet(4250);
    s->setNote(QStringLiteral("Bank transfer"));
    return s;
  });
  pobitest::shootSheetVariants(QStringLiteral("record-payment-sheet-too-much"), [](const pobitest::ShotVariant&) {
    auto* s = new RecordPaymentSheet(4250);
    // 60 pounds is over the 42.50 owed, and the message shows as soon as the text is set, so no
    // save is needed before the shot.
    s->setAmountText(QStringLiteral("60"));
    return s;
  });
}

}  // namespace
