#pragma once

// Stand-ins for the file dialogs and the error box, so that tests and
// benchmarks drive the windows' commands without a person.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>

#include "windows/dialogs.h"
#include "windows/main_window.h"

namespace dwg::test {

// Answers each dialog with the next scripted answer and notes what it was offered.
class ScriptedDialogs : public DialogRunner {
 public:
  std::optional<QString> Run(QWidget*, DialogKind kind, const QString& filter, const QString& fileName) override {
    offered.push_back(fileName);
    filters.push_back(filter);
    kinds.push_back(kind);
    return Next("a dialog nobody scripted");
  }
  std::optional<QString> AskText(QWidget*, const QString&, const QString& initial) override {
    offered.push_back(initial);
    return Next("a question nobody scripted");
  }
  // The print dialog: the next answer names a PDF file to print into.
  bool AskPrinter(QWidget*, QPrinter& printer) override {
    offered.push_back(QStringLiteral("printer"));
    const std::optional<QString> file = Next("a print dialog nobody scripted");
    if (!file) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*file);
    return true;
  }
  std::deque<std::optional<QString>> answers;  ///< nullopt: the user cancels
  std::vector<QString> offered;
  std::vector<QString> filters;
  std::vector<DialogKind> kinds;

 private:
  // The next scripted answer; a cancel, and a failure, when none is left.
  std::optional<QString> Next(const char* unscripted) {
    EXPECT_FALSE(answers.empty()) << unscripted;
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Notes each error box as "caption | text".
class CapturedErrors : public ErrorBox {
 public:
  void Show(QWidget*, const QString& caption, const QString& text) override {
    shown.push_back(caption + " | " + text);
    if (meanwhile) std::exchange(meanwhile, nullptr)();
  }
  std::vector<QString> shown;
  // Runs once while the next box is up, as the windows' events run while a
  // modal box is.
  std::function<void()> meanwhile;
};

// Lets the windows run until what their commands started is over (a scan,
// the Edit fill, drawings waiting to open after them): the work beside the
// windows ends with an event, so this waits for events, not for time.
inline void WaitUntilDone(const TForm1& form) {
  while (form.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace dwg::test
