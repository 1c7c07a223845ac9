#pragma once
// The default reporters of the probes and observers here: they hand what they found to crash
// reporting. Kept behind two plain functions so the probes test with their own reporters.

#include <QString>

#include <exception>

namespace app {

// A failure under a short label, with the stack trace when there is one.
void reportToCrash(const QString& what, std::exception_ptr error, const QString& stack);
// A message: the label, ": " and the detail.
void noteToCrash(const QString& what, const QString& detail);

} // namespace app
