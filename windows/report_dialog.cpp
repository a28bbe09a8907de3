#include "windows/report_dialog.h"

#include <QScreen>

#include <QVBoxLayout>

#include "report/report_summary.h"
#include "scanner/text_policy.h"

namespace dwg {
namespace {

constexpr int kLogLineRole = Qt::UserRole;

QString Latin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A text with its control characters made visible, so that one finding
// stays one line of the list.
QString Quoted(const std::string& bytes) {
  // Latin-1 gives each byte the character of the same value, so the cast back to a byte loses
  // nothing. A byte of 10 taken as a control becomes \x0a, padded to two digits.
  QString text;
  for (const QChar c : Latin1(bytes)) {
    if (IsControlByte(static_cast<unsigned char>(c.unicode()))) {
      text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
      continue;
    }
    text += c;
  }
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

QString FindingText(const ReportFinding& f) {
  QString text = f.record < 0 ? QStringLiteral("header: %1").arg(Latin1(f.what))  // no record of its own
                              : QStringLiteral("record %1 at offset %2: %3")
                                    .arg(f.record)
                                    .arg(QString::fromStdString(GroupedNumber(f.offset)), Latin1(f.what));
  if (f.written && f.original) text += QStringLiteral(": %1, was %2").arg(Quoted(*f.written), Quoted(*f.original));
  return text;
}

ReportDialog::ReportDialog(QWidget* parent)
    : QDialog(parent), summary_(new QLabel(this)), findings_(new QListWidget(this)) {
  setObjectName(QStringLiteral("ReportDialog"));
  setWindowTitle(QStringLiteral("Conversion report"));
  summary_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(findings_);
  resize(640, 360);
  // Emptying the list reports a change to no item, which must not be read.
  connect(findings_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (item) emit findingChosen(item->data(kLogLineRole).toULongLong());
  });
}

void ReportDialog::Show(const ConversionReport& report) {
  QString summary = QString::fromStdString(ReportSummary(report));
  if (report.findingsOmitted) {
    summary += QStringLiteral(" (%1 more findings not listed)").arg(QString::fromStdString(GroupedNumber(report.findingsOmitted)));
  }
  summary_->setText(summary);
  findings_->clear();
  for (const ReportFinding& finding : report.findings) {
    // Naming the list as parent appends the row and hands it over; clear() deletes it.
    auto* item = new QListWidgetItem(FindingText(finding), findings_);
    item->setData(kLogLineRole, QVariant::fromValue<qulonglong>(finding.logLine));
  }
  // A dialog already open keeps the place the user gave it.
  if (!isVisible()) PlaceBesideMainWindow();
  show();
  raise();
}

void ReportDialog::PlaceBesideMainWindow() {
  // Beside, not over: the record log line a finding selects stays in sight.
  // To the right where the screen has room, else to the left, else to the
  // right all the same.
  const QWidget* main = parentWidget();
  if (!main) return;
  constexpr int kGap = 8;
  const QRect beside = main->frameGeometry();
  const int outerWidth = frameGeometry().width();
  // right() is the last column inside the frame, hence the + 1. With a main window at columns 700
  // to 1499 and a dialog 640 wide, this gives 1508; on a screen ending at 1919 it would not fit,
  // so it goes to 700 - 8 - 640 = 52.
  QPoint at(beside.right() + 1 + kGap, beside.top());
  if (const QScreen* screen = main->screen()) {
    const QRect room = screen->availableGeometry();
    const int leftX = beside.left() - kGap - outerWidth;
    if (at.x() + outerWidth - 1 > room.right() && leftX >= room.left()) at.setX(leftX);
  }
  move(at);
}

}  // namespace dwg
