#pragma once
// What the phone module (libphonenumber, and the protobuf and abseil it brings) hands the App
// library: the rules that need the numbering plan, with regions by their two-letter codes. Both
// sides are built together; the version only guards against a module left over from another build.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace app {

inline constexpr int kPhoneModuleVersion = 1;
inline constexpr const char* kPhoneModuleFile = "libPobiPhone.so";
inline constexpr const char* kPhoneModuleEntry = "pobiPhoneModule";

struct PhoneNumberParts {
  int callingCode = 0;
  QString region;  // empty when the calling code serves no single region
  QString nationalNumber;
};

struct PhoneModule {
  int version;
  bool (*isRegion)(const QString& code);
  QStringList (*regions)();
  QString (*dialCode)(const QString& region);
  QString (*nationalPrefix)(const QString& region);
  std::vector<int> (*mobileLengths)(const QString& region);
  QString (*exampleMobileNsn)(const QString& region);
  std::optional<QString> (*toE164)(const QString& input, const QString& region);
  // Valid for its region by the plan alone (the range set aside for drama does not count).
  bool (*strictlyValid)(const QString& input, const QString& region);
  std::optional<PhoneNumberParts> (*readInternational)(const QString& text);
  QString (*spacedPhone)(const QString& e164);
  QString (*spacedNsn)(const QString& nsn, const QString& region);
};

}  // namespace app
