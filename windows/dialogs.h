#pragma once

// The file dialogs and the error box, behind small seams: the windows ask
// these, tests script them.

#include <QPrinter>
#include <QString>
#include <QWidget>
#include <optional>

namespace dwg {

// Open and Save are the file dialogs the commands have always had: a name
// used as given, a file replaced without a question. Export is "Export
// picture": the chosen file type's extension added to a name without one,
// and a question before replacing a file.
enum class DialogKind { Open, Save, Export };

// Shows a file dialog starting at `fileName`; the chosen name, or nothing on cancel.
class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  virtual std::optional<QString> Run(QWidget* parent, DialogKind kind, const QString& filter,
                                     const QString& fileName) = 0;
  // Lets the user choose and set up a printer; false on cancel.
  virtual bool AskPrinter(QWidget* parent, QPrinter& printer) = 0;
  // Asks for a line of text (the text to find); nothing on cancel.
  virtual std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& initial) = 0;
};

// Shows an error: an error icon, the caption, the text.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void Show(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// A dialog that remembers the name it returned last (empty at first) and
// offers it again next time.
class FileDialog {
 public:
  FileDialog(DialogKind kind, const char* filter);
  // True when the user chose a name; FileName() is then that name.
  bool Execute(DialogRunner& runner, QWidget* parent);
  const QString& FileName() const { return fileName_; }
  // The name to offer next time, as if the user had chosen it.
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  const QString& Filter() const { return filter_; }

 private:
  DialogKind kind_;
  QString filter_;  ///< in Qt's form: "Name (patterns);;Name (patterns)"
  QString fileName_;
};

// "Name|pattern|Name|pattern" into Qt's filter form; upper-case extension
// patterns match lower-case names too.
QString QtFilter(const char* pairs);

// The real dialogs and message box.
class QtDialogRunner final : public DialogRunner {
 public:
  std::optional<QString> Run(QWidget* parent, DialogKind kind, const QString& filter,
                             const QString& fileName) override;
  std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& initial) override;
  bool AskPrinter(QWidget* parent, QPrinter& printer) override;
};

class QtErrorBox final : public ErrorBox {
 public:
  void Show(QWidget* parent, const QString& caption, const QString& text) override;
};

}  // namespace dwg
