#pragma once

#include <QObject>
#include <cstdint>

namespace dwg {

// Work run beside the windows under the progress panel (ScanProgress): it
// runs once started, stops early when cancelled (a flag it reads as it
// goes), and says finished() on the windows' thread once it is over,
// cancelled or not.
class BackgroundTask : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Throws, having started nothing, when no thread can be had.
  virtual void Start() = 0;
  virtual void Cancel() = 0;
  // How far it has got, as `done` of `total`; a total of 0 is not known.
  struct Progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
  };
  virtual Progress HowFar() const = 0;

 signals:
  void finished();
};

}  // namespace dwg
