/*
 * Runs the file, text, printer and error dialogs through Qt. A FileDialog keeps its kind, filter
 * and last name, and passes them to whichever DialogRunner it is given; QtDialogRunner builds a
 * fresh Qt dialog for each call and reports a cancel as an empty result or false.
 */
#include "windows/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPrintDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

namespace dwg {

// "Pictures|*.PNG|All|*.*" becomes "Pictures (*.PNG *.png);;All (*)". A last name without a
// pattern is dropped.
QString QtFilter(const char* pairs) {
  const QStringList parts = QString::fromLatin1(pairs).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    // Qt takes "*.*" literally and would hide names without a dot.
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    else if (pattern != pattern.toLower()) pattern += QLatin1Char(' ') + pattern.toLower();
    filters << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

FileDialog::FileDialog(DialogKind kind, const char* filter) : kind_(kind), filter_(QtFilter(filter)) {}

// On cancel the remembered name stays as it was, so the next call offers it again.
bool FileDialog::Execute(DialogRunner& runner, QWidget* parent) {
  const std::optional<QString> chosen = runner.Run(parent, kind_, filter_, fileName_);
  if (!chosen) return false;
  fileName_ = *chosen;
  return true;
}

std::optional<QString> QtDialogRunner::Run(QWidget* parent, DialogKind kind, const QString& filter,
                                           const QString& fileName) {
  QFileDialog dialog(parent);
  dialog.setNameFilter(filter);
  // AnyFile accepts a name that does not exist yet, which saving needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(kind == DialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (kind == DialogKind::Export) {
    dialog.setWindowTitle(QStringLiteral("Export picture"));
    // The first pattern of the chosen type, "*.png" say, gives the extension.
    const auto suffixOf = [](const QString& nameFilter) {
      // For "JPEG (*.JPG *.jpg)" the text between the first "*." and the next space or bracket
      // gives "jpg". A bare "*" has no "*." and gives no suffix.
      const qsizetype star = nameFilter.indexOf(QStringLiteral("*."));
      if (star < 0) return QString();
      const qsizetype end = nameFilter.indexOf(QRegularExpression(QStringLiteral("[ )]")), star);
      return nameFilter.mid(star + 2, end < 0 ? -1 : end - star - 2).toLower();
    };
    // Set once by hand, since filterSelected reports only later choices.
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& chosen) { dialog.setDefaultSuffix(suffixOf(chosen)); });
  } else {
    // The name is used as the user gives it: no default extension, no
    // question before replacing a file, and an open dialog that takes any
    // typed name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  if (!fileName.isEmpty()) dialog.selectFile(fileName);
  // An accepted dialog without any file is treated as a cancel, so constFirst always has an
  // element.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogRunner::AskText(QWidget* parent, const QString& caption, const QString& initial) {
  bool accepted = false;
  const QString text = QInputDialog::getText(parent, caption, caption + QLatin1Char(':'), QLineEdit::Normal, initial,
                                             &accepted);
  // The flag tells a cancel from an empty line that the user confirmed.
  if (!accepted) return std::nullopt;
  return text;
}

// The print dialog works directly on the caller's printer, which carries the chosen settings
// afterwards.
bool QtDialogRunner::AskPrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

// Modal: returns only once the user has closed the box.
void QtErrorBox::Show(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::critical(parent, caption, text);
}

}  // namespace dwg
