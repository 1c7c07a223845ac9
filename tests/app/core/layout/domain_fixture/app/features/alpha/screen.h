/*
 * The feature's own class, so its constructor in screen.cpp is no fault.
 */
#pragma once
class AlphaScreen {
 public:
  AlphaScreen();
};
