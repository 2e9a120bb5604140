// What every host's platform does alike with door mode's local screen: the screen calls go to
// the LocalScreen when it is a screen of its own, and nowhere when it is not.
#pragma once

#include <string_view>

#include "platform/LocalScreen.h"
#include "platform/Platform.h"

namespace vexa::platform {

class LocalScreenPlatform : public Platform {
 public:
  bool HasLocalScreen() override { return screenShown_; }
  void LocalWrite(std::string_view text) override {
    if (screenShown_) local_.Write(text);
  }
  void LocalSetColour(int colour) override {
    if (screenShown_) local_.SetColour(colour);
  }
  void LocalClearScreen() override {
    if (screenShown_) local_.ClearScreen();
  }
  void LocalMoveCursor(int row, int column) override {
    if (screenShown_) local_.MoveCursor(row, column);
  }
  void LocalCursorDown() override {
    if (screenShown_) local_.CursorDown();
  }
  void LocalCursorLeft() override {
    if (screenShown_) local_.CursorLeft();
  }

 protected:
  LocalScreen local_;
  bool screenShown_ = false;  // the local screen is a screen of its own
};

}  // namespace vexa::platform
