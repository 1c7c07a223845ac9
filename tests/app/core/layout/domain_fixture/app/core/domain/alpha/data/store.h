/*
 * A domain store whose write() is defined by a feature, in screen.cpp.
 */
#pragma once
class AlphaScreen;

class AlphaStore {
 public:
  void write();
};
