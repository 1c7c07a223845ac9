// The task editor offscreen: steps moved by a drag of their handle or by the arrow keys keep their
// ids, the "How often" cards tick the current frequency and hand back the one tapped, and another
// feature's photo button opens the camera and library sheet. Screenshots of the editor with steps
// and a weekly rule, and of the cards.
#include "app/core/auth/auth_providers.h"
#include "app/core/domain/housekeeping/data/housekeeping_providers.h"
#include "app/core/widgets/maintenance/widgets/new_job_flow.h"
#include "app/core/widgets/tasks/task_editor_sheet.h"
#include "app/core/orgs/org_members.h"
#include "app/core/ui/behaviour/scroll_place.h"
#include "app/core/ui/media/add_photo_sheet.h"
#include "app/core/ui/prompts/sheet_menu.h"
#include "app/core/ui/buttons/press_feedback.h"
#include "app/core/ui/forms/glass_choice_row.h"
#include "app/core/ui/forms/glass_rows.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_locale.h"
#include "platform/device/device.h"
#include "tests/app/core/ui/sheet_test_support.h"
#include "tests/support/screenshots.h"
#include "tests/support/sheet_shots.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace app;

namespace task_editor_sheet {

Profile member(const char* id, const char* name, const char* role = "worker") {
  return Profile::fromJson(QJsonObject{{"id", id}, {"org_id", "o1"}, {"role", role}, {"full_name", name}});
}

// Providers that answer at once: the manager, two members, one flat and no buildings.
std::unique_ptr<pobi::ProviderContainer> offline() {
  const Profile boss = member("boss", "Dana Boss", "manager");
  return std::make_unique<pobi::ProviderContainer>(pobi::ProviderContainer::Options{
      .overrides = {profileProvider.overrideWithValue(ProfileValue(boss)),
                    orgMembersProvider.overrideWith([boss](pobi::Ref&) -> QCoro::Task<QList<Profile>> {
                      co_return QList<Profile>{boss, member("ana", "Ana Lima")};
                    }),
                    flatsProvider.overrideWith([](pobi::Ref&) -> QCoro::Task<QList<Flat>> {
                      co_return QList<Flat>{Flat::fromJson(QJsonObject{{"id", "f1"}, {"org_id", "o1"}, {"name", "Harbour 2"}})};
                    }),
                    flatOptionsProvider.overrideWith([](pobi::Ref&, const FlatOptionKind&) -> QCoro::Task<QList<FlatOption>> {
                      co_return QList<FlatOption>{};
                    })}});
}

QStringList titlesOf(const TaskEditorSheet& e) {
  QStringList out;
  for (const TaskEditorStep& s : e.steps()) out << s.title;
  return out;
}

struct StepsRig : ::testing::Test {
  std::shared_ptr<const AppLocalizations> before = AppLocalizations::current();
  std::unique_ptr<pobi::ProviderContainer> c = offline();
  StepsRig() {
    AppLocalizations::setCurrent(std::shared_ptr<const AppLocalizations>(lookupAppLocalizations(L10nLocale("en"))));
  }
  ~StepsRig() override { AppLocalizations::setCurrent(before); }
  // An editor with the steps A to D, in a window with a navigator.
  TaskEditorSheet* editorIn(sheettest::Window& w) {
    auto* e = new TaskEditorSheet(*c, {});
    auto* l = new QVBoxLayout(w.base);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(e);
    for (const char* s : {"A", "B", "C", "D"}) e->addStep(QString::fromLatin1(s));
    settle();
    return e;
  }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      c->flush();
      pobi::test::settle();
    }
  }
};

TEST_F(StepsRig, AMovedStepTakesItsIdAlong) {
  struct Case {
    int from;
    int to;
    const char* order;
  } cases[] = {{0, 2, "BCAD"}, {3, 0, "DABC"}, {1, 3, "ACDB"}, {2, 2, "ABCD"}, {0, 4, "ABCD"}, {-1, 0, "ABCD"}};
  for (const Case& k : cases) {
    sheettest::Window w;
    TaskEditorSheet* e = editorIn(w);
    QHash<QString, QString> idOf;
    for (const TaskEditorStep& s : e->steps()) idOf.insert(s.title, s.id);
    e->moveStep(k.from, k.to);
    EXPECT_EQ(titlesOf(*e).join(QString()), QString::fromLatin1(k.order)) << k.from << " to " << k.to;
    for (const TaskEditorStep& s : e->steps()) EXPECT_EQ(s.id, idOf.value(s.title));
    // The rows follow the list.
    EXPECT_TRUE(e->findChild<QWidget*>(QStringLiteral("step-0-%1").arg(QChar::fromLatin1(k.order[0]))));
  }
}

// The step entry's add button shows on the sheet: something in its square is far darker than the
// ground around it.
TEST_F(StepsRig, TheAddStepButtonStandsOutOfItsGround) {
  sheettest::Window w;
  TaskEditorSheet* e = editorIn(w);
  auto* add = e->findChild<QWidget*>(QStringLiteral("task-step-add"));
  ASSERT_NE(add, nullptr);
  const QImage shot = w.window.grab().toImage();
  const QRect box(add->mapTo(&w.window, QPoint(0, 0)), add->size());
  const QColor ground = shot.pixelColor(box.left() - 4, box.center().y());
  int darkest = 255;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
  EXPECT_GT(qGray(ground.rgb()) - darkest, 120) << "ground " << qGray(ground.rgb()) << ", darkest " << darkest;
}

TEST_F(StepsRig, AHandleDraggedOntoAnotherRowOrMovedByKeysMovesItsStep) {
  sheettest::Window w;
  TaskEditorSheet* e = editorIn(w);
  // A dropped onto C's row.
  auto* handle = e->findChild<QWidget*>(QStringLiteral("step-drag-0"));
  auto* target = e->findChild<QWidget*>(QStringLiteral("step-2-C"));
  ASSERT_TRUE(handle && target);
  const QPoint from = handle->rect().center();
  const QPoint drop = target->mapToGlobal(target->rect().center());
  QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &press);
  QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(drop), drop, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(drop), drop, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(handle, &release);
  settle();
  EXPECT_EQ(titlesOf(*e).join(QString()), "BCAD");

  // A press without a drag moves nothing.
  handle = e->findChild<QWidget*>(QStringLiteral("step-drag-1"));
  QMouseEvent tapDown(QEvent::MouseButtonPress, QPoint(2, 2), handle->mapToGlobal(QPoint(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &tapDown);
  QMouseEvent tapUp(QEvent::MouseButtonRelease, QPoint(2, 2), handle->mapToGlobal(QPoint(2, 2)), Qt::LeftButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &tapUp);
  settle();
  EXPECT_EQ(titlesOf(*e).join(QString()), "BCAD");

  // Down on the last step and up on the first go nowhere; down on the first swaps it with the next.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(e->findChild<QWidget*>(QStringLiteral("step-drag-3")), &down);
  QApplication::sendEvent(e->findChild<QWidget*>(QStringLiteral("step-drag-0")), &up);
  settle();
  EXPECT_EQ(titlesOf(*e).join(QString()), "BCAD");
  QApplication::sendEvent(e->findChild<QWidget*>(QStringLiteral("step-drag-0")), &down);
  settle();
  EXPECT_EQ(titlesOf(*e).join(QString()), "CBAD");
}

// Each switch of the editor shows what the save will send: a tap moves it and flips the value, a
// second tap puts both back.
TEST_F(StepsRig, EachSwitchShowsWhatTheSaveSends) {
  sheettest::Window w;
  TaskEditorSheet* e = editorIn(w);
  e->setAssignees({QStringLiteral("ana")});
  settle();
  const std::pair<const char*, std::function<bool()>> switches[] = {
      {"task-photo-required", [e] { return e->photoRequired(); }},
      {"task-mandatory", [e] { return e->mandatory(); }},
      {"task-permission", [e] { return e->permission(); }},
  };
  for (const auto& [key, value] : switches) {
    const bool before = value();
    for (const bool expected : {!before, before}) {
      auto* press = e->findChild<PressFeedback*>(QString::fromLatin1(key));
      ASSERT_TRUE(press) << key;
      GlassSwitchRow* row = nullptr;
      for (QWidget* p = press; p && !row; p = p->parentWidget()) row = qobject_cast<GlassSwitchRow*>(p);
      ASSERT_TRUE(row) << key;
      QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
      settle();
      EXPECT_EQ(value(), expected) << key;
      // The row the sheet shows now, rebuilt or not.
      press = e->findChild<PressFeedback*>(QString::fromLatin1(key));
      row = nullptr;
      for (QWidget* p = press; p && !row; p = p->parentWidget()) row = qobject_cast<GlassSwitchRow*>(p);
      ASSERT_TRUE(row) << key;
      EXPECT_EQ(row->toggle()->value(), expected) << key << ": the switch shows what will be saved";
    }
  }
}

// Every choice rebuilds the form under the list: the row she tapped stays under the pointer, so the
// next tap lands on what she sees. A choice made in a picker is applied after the tap on its row.
TEST_F(StepsRig, EachChoiceKeepsTheTappedRowWhereItWas) {
  ScrollPlace::install();
  const WallTime soon(QDate(2026, 3, 20), QTime(18, 0));
  struct Choice {
    const char* what;
    const char* key;  // the row tapped
    std::function<void(TaskEditorSheet*)> picked;  // none: the tap itself chooses
  } choices[] = {
      {"assign to", "task-assign", [](TaskEditorSheet* e) { e->setAssignees({QStringLiteral("ana")}); }},
      {"due", "task-due", [soon](TaskEditorSheet* e) { e->setDue(soon); }},
      {"starts", "task-start", [soon](TaskEditorSheet* e) { e->setStart(soon); }},
      {"repeats", "repeat-repeats", {}},
      {"a weekday", "weekday-3", {}},
      {"another weekday", "weekday-5", {}},
  };
  sheettest::Window w;
  TaskEditorSheet* e = editorIn(w);
  for (int i = 0; i < 12; ++i) e->addStep(QStringLiteral("Step %1").arg(i));
  settle();
  auto* list = e->findChild<QScrollArea*>(QStringLiteral("task-editor-list"));
  ASSERT_TRUE(list);
  QScrollBar* bar = list->verticalScrollBar();
  for (const Choice& c : choices) {
    auto row = [&] { return e->findChild<QWidget*>(QString::fromLatin1(c.key)); };
    ASSERT_TRUE(row()) << c.what;
    // The row low in the view, the list scrolled.
    bar->setValue(row()->mapTo(list->widget(), QPoint()).y() - list->viewport()->height() + 160);
    settle();
    ASSERT_GT(bar->value(), 0) << c.what;
    const int before = row()->mapTo(list->viewport(), QPoint()).y();
    QTest::mouseClick(row(), Qt::LeftButton, {}, row()->rect().center());
    settle();
    if (c.picked) {
      // Its picker, where it opened over the sheet, closes with the member's pick.
      if (w.nav->depth() > 1) {
        w.nav->pop();
        sheettest::finishMotion(w.nav);
      }
      c.picked(e);
    }
    settle();
    ASSERT_TRUE(row()) << c.what;
    EXPECT_EQ(row()->mapTo(list->viewport(), QPoint()).y(), before) << c.what;
  }
}

TEST_F(StepsRig, HowOftenCardsTickTheCurrentOneAndTheTappedOneIsTaken) {
  sheettest::Window w;
  TaskEditorSheet* e = editorIn(w);
  e->setRepeating(true);
  settle();
  EXPECT_EQ(e->frequency(), RecurrenceFreq::weekly);
  ASSERT_TRUE(e->findChild<QWidget*>(QStringLiteral("weekday-1")));
  sheettest::tap(e->findChild<QWidget*>(QStringLiteral("task-how-often")));
  sheettest::finishMotion(w.nav);
  auto* sheet = w.window.findChild<HowOftenSheet*>();
  ASSERT_TRUE(sheet);
  // Daily, weekly, monthly from the top; only the current one is marked as chosen.
  int lastY = -1;
  for (const char* key : {"how-often-daily", "how-often-weekly", "how-often-monthly"}) {
    auto* card = sheet->findChild<GlassDestinationCard*>(QString::fromLatin1(key));
    ASSERT_TRUE(card) << key;
    EXPECT_GT(card->y(), lastY) << key;
    lastY = card->y();
    const bool current = QString::fromLatin1(key) == QStringLiteral("how-often-weekly");
    EXPECT_EQ(card->press()->property("pobiAccessibleSelected").toBool(), current) << key;
  }
  sheettest::tap(sheet->findChild<GlassDestinationCard*>(QStringLiteral("how-often-monthly"))->press());
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle();
    return e->frequency() == RecurrenceFreq::monthly;
  }));
  // Only a weekly rule has days.
  EXPECT_FALSE(e->findChild<QWidget*>(QStringLiteral("weekday-1")));
}

TEST_F(StepsRig, OnlyTheChosenCategoriesCarryATick) {
  sheettest::Window w;
  TaskEditorSheet* e = editorIn(w);
  const auto chip = [&](const char* key) -> GlassChoiceChip* {
    auto* press = e->findChild<QWidget*>(QString::fromLatin1(key));
    return press ? qobject_cast<GlassChoiceChip*>(press->parentWidget()) : nullptr;
  };
  const auto ticked = [&](const char* key) {
    GlassChoiceChip* c = chip(key);
    return c && c->shownGlyph() == std::optional(LumoGlyph::tickBold);
  };
  ASSERT_TRUE(chip("category-none"));
  EXPECT_TRUE(ticked("category-none"));
  sheettest::tap(e->findChild<QWidget*>(QStringLiteral("category-cleaning")));
  settle();
  EXPECT_TRUE(ticked("category-cleaning"));
  ASSERT_TRUE(chip("category-none"));
  EXPECT_EQ(chip("category-none")->shownGlyph(), std::nullopt) << "\"None\" no longer chosen shows no tick of any kind";
  sheettest::tap(e->findChild<QWidget*>(QStringLiteral("category-none")));
  settle();
  EXPECT_TRUE(ticked("category-none"));
  EXPECT_FALSE(ticked("category-cleaning"));
}

// The new job sheet's photo button opens the camera and library sheet with videos allowed; without a
// camera here the computer's files come through its pill.
TEST_F(StepsRig, AnotherFeaturesPhotoButtonGoesThroughTheCameraAndLibrarySheet) {
  QTemporaryDir dir;
  struct Files : pobi::FilePicker {
    QList<pobi::PickedFile> files;
    QCoro::Task<std::optional<pobi::PickedFile>> pickOne(Kind, QStringList) override { co_return files.first(); }
    QCoro::Task<QList<pobi::PickedFile>> pickMany(Kind) override { co_return files; }
  };
  auto picker = std::make_shared<Files>();
  for (int i = 0; i < 2; ++i) {
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(i ? QColor(90, 140, 200) : QColor(200, 160, 90));
    const QString path = dir.path() + QStringLiteral("/brief-%1.png").arg(i);
    image.save(path, "PNG");
    picker->files << pobi::PickedFile{QStringLiteral("brief-%1.png").arg(i), path};
  }
  pobi::Device::instance().setFilePicker(picker);
  sheettest::Window w;
  const Profile hugo = member("h1", "Hugo Hand");
  auto* sheet = new NewJobDetailsSheet({.day = QDate(2026, 3, 16), .today = QDate(2026, 3, 14), .placeName = "Harbour 2",
                                        .handyman = hugo},
                                       [](QDate) {}, [](AssignJobDetails) -> QCoro::Task<std::optional<QString>> {
                                         co_return std::nullopt;
                                       });
  auto* l = new QVBoxLayout(w.base);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sheet);
  settle();
  auto* add = sheet->findChild<QWidget*>(QStringLiteral("assign-add-photo"));
  ASSERT_TRUE(add);
  sheettest::tap(add->findChild<QWidget*>(QStringLiteral("ink-pill-press")));
  sheettest::finishMotion(w.nav);
  ASSERT_TRUE(sheettest::pumpUntil([&] { return w.window.findChild<AddPhotoSheet*>() != nullptr; }));
  auto* photos = w.window.findChild<AddPhotoSheet*>();
  EXPECT_TRUE(photos->findChild<QWidget*>(QStringLiteral("video-mode-toggle")));
  EXPECT_TRUE(photos->findChild<QWidget*>(QStringLiteral("camera-placeholder")));
  sheettest::tap(photos->findChild<QWidget*>(QStringLiteral("photo-library")));
  ASSERT_TRUE(sheettest::pumpUntil([&] {
    settle();
    return sheet->photos().size() == 2;
  }));
  EXPECT_FALSE(sheet->photos().first().isVideo);
  pobi::Device::instance().setFilePicker(nullptr);
}

TEST(TaskEditorLook, Screenshots) {
  static auto* providers = offline().release();  // outlives every shot
  pobitest::shootSheetVariants(QStringLiteral("tasks-editor-steps"), [](const pobitest::ShotVariant&) {
    auto* e = new TaskEditorSheet(*providers, {});
    e->setTitle(QStringLiteral("Air the storeroom"));
    e->setAssignees({QStringLiteral("ana")});
    e->setRepeating(true);
    e->toggleWeekday(4);
    for (const char* s : {"Open the windows", "Wipe the shelves", "Lock up"}) e->addStep(QString::fromLatin1(s));
    return e;
  }, [](QWidget* e) {
    providers->flush();
    pobi::test::settle();
    // The steps at the foot of the form.
    if (auto* list = e->findChild<QScrollArea*>()) list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  });
  pobitest::shootSheetVariants(QStringLiteral("tasks-how-often"), [](const pobitest::ShotVariant&) {
    return new HowOftenSheet(RecurrenceFreq::weekly, AppLocalizations::of().taskNewTask());
  });
}

}  // namespace task_editor_sheet
