#pragma once
// Tables a realtime test makes for itself, and their removal.
#include <string>

#include <gtest/gtest.h>

#include "tests/backend/support/backend_support.h"

namespace rttest {

inline void superExec(const std::string& sql) {
  auto db = pobitest::superuser();
  pqxx::work tx(*db);
  tx.exec(sql);
  tx.commit();
}

// Runs its statement (a drop) when it goes out of scope; a failure fails the test.
struct Dropper {
  std::string sql;
  ~Dropper() {
    try {
      superExec(sql);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
};

}  // namespace rttest
