#include "host/power_channel.h"
#include "host/system_channels.h"
#include "platform/channels/channels.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "tests/platform/channels/wait_task.h"

namespace {

TEST(PowerChannel, LowPowerFromProfileAndBattery) {
  struct Case {
    std::optional<QString> profile;
    std::optional<bool> onBattery;
    std::optional<uint> warning;
    bool low;
  } cases[] = {
      {QString("power-saver"), std::nullopt, std::nullopt, true},
      {QString("balanced"), false, 4, false},     // plugged in
      {QString("balanced"), true, 2, false},      // on battery, not yet low
      {std::nullopt, true, 3, true},
      {std::nullopt, true, 5, true},
      {std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(host::lowPowerFrom(c.profile, c.onBattery, c.warning), c.low);
}

TEST(PowerChannel, AnswersAFlagOrHasNoNativeSide) {
  pobi::Channels channels;
  host::registerPowerChannels(channels);
  // Whether the machine runs the power services decides which; either is a proper answer, and
  // neither throws.
  const QVariant answer = waitTask(channels.invokeMethod(pobi::channel::kPower, "isLowPower"));
  EXPECT_TRUE(!answer.isValid() || answer.typeId() == QMetaType::Bool) << answer.typeName();
}

TEST(TimezoneChannel, TheSystemsZone) {
  qunsetenv(host::kDeviceZoneVariable);
  pobi::Channels channels;
  host::registerTimezoneChannel(channels);
  const QVariant zone = waitTask(channels.invokeMethod(pobi::channel::kTimezone, "get"));
  EXPECT_EQ(zone.toString().toUtf8(), QTimeZone::systemTimeZoneId());
}

// A machine whose clock runs in UTC still clocks the demo team in where it works.
TEST(TimezoneChannel, TheZoneGivenToTheDeviceComesFirst) {
  pobi::Channels channels;
  host::registerTimezoneChannel(channels);
  for (const auto& [given, answer] : {std::pair{" Europe/London ", "Europe/London"},
                                      std::pair{"", QTimeZone::systemTimeZoneId().constData()}}) {
    qputenv(host::kDeviceZoneVariable, given);
    EXPECT_EQ(waitTask(channels.invokeMethod(pobi::channel::kTimezone, "get")).toString(), QString::fromUtf8(answer))
        << "given \"" << given << "\"";
  }
  qunsetenv(host::kDeviceZoneVariable);
}

}  // namespace
