#pragma once
// An amount as the app shows it inside any text: the figure in its left-to-right isolate.
//
//   EXPECT_EQ(label->text(), t.balOwed(pobitest::amount("£60.00")));
#include <QString>

namespace pobitest {

inline QString amount(const char* shown) { return QChar(0x2066) + QString::fromUtf8(shown) + QChar(0x2069); }

}  // namespace pobitest
