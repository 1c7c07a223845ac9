#pragma once
// The demo team of scripts/run on the tests' own backend, signed in through the app's real sign-in
// pages on a device of its own: the harness of the end-to-end runs that share the demo team's day.
#include "app/core/auth/login_id.h"
#include "app/core/widgets/legal/terms_gate.h"
#include "app/core/session/intro_done.h"
#include "app/core/session/session_restart.h"
#include "app/core/ui/buttons/glass_sheet_button.h"
#include "app/features/auth/logic/password_tries.h"
#include "app/features/auth/ui/sign_in_pages.h"
#include "app/root/app_runner.h"
#include "app/root/provider_scope.h"
#include "app/root/shells/shell_frame.h"
#include "platform/ui/router_view.h"
#include "tests/platform/backend/backend_test_support.h"
#include "tests/support/event_wait.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace pobitest {

inline QString currentPage(QWidget* root) {
  auto* view = root ? root->findChild<pobi::RouterView*>(QStringLiteral("router-view")) : nullptr;
  return view && view->currentPage() ? view->currentPage()->objectName() : QString();
}

struct DemoMember {
  QString email;
  QString password;
};

// The accounts the last seed of the test backend's demo team printed, by username.
inline std::map<QString, DemoMember> demoTeamAccounts() {
  QFile accounts(qEnvironmentVariable("POBI_LOCAL_DIR") + QStringLiteral("/seed/accounts.txt"));
  std::map<QString, DemoMember> out;
  if (!accounts.open(QIODevice::ReadOnly)) return out;
  // role username phone(3 parts) e-mail password
  for (const QByteArray& line : accounts.readAll().split('\n')) {
    const QStringList f = QString::fromUtf8(line).simplified().split(QLatin1Char(' '));
    if (f.size() < 7 || f[0] == QLatin1String("role")) continue;
    out[f[1]] = {f[5], f[6]};
  }
  return out;
}

// The test backend is kept between runs: a demo team seeded on another day has that day's week (its
// days since read as missed, a later week has no shifts at all), so it goes, to be made for today.
inline void forgetDemoOfAnotherDay() {
  QProcess psql;
  psql.start(QStringLiteral("bash"),
             {qEnvironmentVariable("POBI_SOURCE_DIR") + QStringLiteral("/scripts/backend"), QStringLiteral("psql"),
              QStringLiteral("-qc"),
              QStringLiteral("delete from public.organizations o where o.id = '00000000-0000-4000-8000-00000000de00' "
                             "and exists (select 1 from public.shift_templates t where t.org_id = o.id "
                             "and (t.created_at at time zone public.hk_org_zone(o.id))::date "
                             "<> (now() at time zone public.hk_org_zone(o.id))::date)")});
  if (!psql.waitForFinished(60'000) || psql.exitCode() != 0)
    ADD_FAILURE() << "the demo team of another day stays: " << psql.readAllStandardError().toStdString();
}

// Seeds the test backend's demo team as scripts/run does and reads the accounts it prints.
inline std::map<QString, DemoMember> seedDemoTeam() {
  forgetDemoOfAnotherDay();
  const QString source = qEnvironmentVariable("POBI_SOURCE_DIR");
  QProcess seed;
  seed.start(QStringLiteral("bash"), {source + QStringLiteral("/scripts/backend"), QStringLiteral("seed")});
  if (!seed.waitForFinished(180'000) || seed.exitCode() != 0) {
    ADD_FAILURE() << "seed failed: " << seed.readAllStandardError().toStdString();
    return {};
  }
  return demoTeamAccounts();
}

// The backend answers "slow down" once one identifier is looked up more than ten times in ten
// minutes; the suite signs the same demo members in far more often than that, in parallel. Each
// device starts that count afresh for its member, as a person on a new day would.
inline void forgetSignInLookups(const QString& email) {
  QProcess psql;
  psql.start(QStringLiteral("bash"),
             {qEnvironmentVariable("POBI_SOURCE_DIR") + QStringLiteral("/scripts/backend"), QStringLiteral("psql"),
              QStringLiteral("-qc"),
              QStringLiteral("delete from pobi_meta.lookup_attempts where what = 'sign_in_step_identifier' "
                             "and address = lower('%1')")
                  .arg(QString(email).replace(QLatin1Char('\''), QStringLiteral("''")))});
  if (!psql.waitForFinished(30'000) || psql.exitCode() != 0)
    ADD_FAILURE() << "lookup count not reset: " << psql.readAllStandardError().toStdString();
}

struct DemoDevice {
  QTemporaryDir dir;
  pobi::Prefs prefs{dir.path()};
  std::unique_ptr<pobi::BackendClient> client;
  app::SessionRestart restart;
  std::unique_ptr<QWidget> root;

  // `language` is the device's chosen language ("ar" lays the window out right to left); empty keeps
  // the system's.
  // `transport` carries its requests (the machine's network when none).
  DemoDevice(QSize size, const DemoMember& m, const QString& language = {},
             std::shared_ptr<pobi::HttpTransport> transport = nullptr) {
    if (!language.isEmpty()) prefs.setString(QStringLiteral("chosen_language"), language);
    const auto& env = pobitest::backendEnv();
    pobi::AuthOptions auth;
    auth.sessionStore = std::make_shared<app::PrefsSessionStore>(prefs, app::PrefsSessionStore::kSessionKey);
    client = std::make_unique<pobi::BackendClient>(QString::fromStdString(env.url), QString::fromStdString(env.anonKey),
                                                   std::move(transport), auth);
    pobitest::run(client->initialize());
    app::IntroDone::forgetForTests();
    app::PasswordLock::forgetForTests();
    forgetSignInLookups(m.email);
    root.reset(app::buildAppRoot(*client, prefs, restart));
    root->resize(size);
    root->show();
    // Past the intro as a returning member, then the e-mail address and the password.
    click(QStringLiteral("intro-have-account"));
    click(QStringLiteral("login-mode"));
    submit(QStringLiteral("login-identifier"), m.email);
    find<app::PasswordPage>();
    submit(QStringLiteral("password-field"), m.password);
  }
  bool on(const QString& page) {
    return pobitest::waitUntil([&] { return currentPage(root.get()) == page; }, 30'000);
  }
  template <typename T>
  T* find(const QString& name = {}) {
    T* found = nullptr;
    pobitest::waitUntil([&] {
      for (T* w : root->findChildren<T*>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    }, 20'000);
    return found;
  }
  void submit(const QString& field, const QString& text) {
    auto* edit = find<QLineEdit>(field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void click(const QString& name) {
    auto* b = find<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
  }
  // Opens the shell's tab `id` once the member's tabs (which follow the profile) have loaded.
  bool openTab(const QString& id) {
    auto* frame = find<app::ShellFrame>();
    if (!frame) return false;
    int index = -1;
    const bool found = pobitest::waitUntil([&] {
      const auto& tabs = frame->model().tabs;
      for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].id == id) index = int(i);
      return index >= 0;
    }, 20'000);
    if (found) frame->selectTab(index);
    return found;
  }
  // The organisation's live channel has joined: changes made from now on reach this device. A change
  // made before the first join is not replayed.
  bool liveJoined() {
    return pobitest::waitUntil([&] {
      for (auto* ch : client->realtime().channels())
        if (ch->name().startsWith(QStringLiteral("org-live-")) && ch->state() == pobi::RealtimeChannel::State::joined)
          return true;
      return false;
    }, 20'000);
  }
  pobi::ProviderContainer& container() { return root->findChild<app::ProviderScope*>()->container(); }
  // A member new to the device agrees to the paperwork or the tracking notice, as a person would.
  bool pastTheGate() {
    auto* gate = find<app::TermsGate>();
    if (!gate) return false;
    using S = app::TermsGate::Shown;
    if (!pobitest::waitUntil([&] { return gate->shown() != S::busy; }, 20'000)) return false;
    if (gate->shown() != S::child) {
      QWidget* consent = gate->findChild<QWidget*>(gate->shown() == S::terms ? QStringLiteral("legal-terms")
                                                                           : QStringLiteral("legal-notice"));
      if (!consent) return false;
      for (auto* box : consent->findChildren<QAbstractButton*>(QRegularExpression(QStringLiteral("^agree-box-"))))
        QTest::mouseClick(box, Qt::LeftButton);
      auto* agree = consent->findChild<app::GlassSheetButton*>(QStringLiteral("legal-agree"));
      if (!agree) return false;
      QTest::mouseClick(agree->press(), Qt::LeftButton, {}, agree->press()->rect().center());
    }
    return pobitest::waitUntil([&] { return gate->shown() == S::child; }, 20'000);
  }
};

}  // namespace pobitest
