#pragma once

#include <QGuiApplication>
#include <optional>
#include <string>

namespace dwg {

// Qt's painting for a program without windows: an offscreen QGuiApplication,
// whatever platform the environment names, so that no display is ever needed.
// Qt wants a runtime folder; where the session has no usable one (cron, ssh),
// a private one is made for the run and removed with it, instead of Qt's
// warning and a folder left under /tmp. Made by main, lives as long as the painting.
class HeadlessGui {
 public:
  explicit HeadlessGui(const char* programName);
  ~HeadlessGui();
  HeadlessGui(const HeadlessGui&) = delete;
  HeadlessGui& operator=(const HeadlessGui&) = delete;

 private:
  std::string runtimeFolder_;  ///< ours to remove; empty when the session has one
  int argc_ = 1;
  char* argv_[2];
  std::optional<QGuiApplication> application_;
};

}  // namespace dwg
