#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>

#include "report/conversion_report.h"

namespace dwg {

// "Conversion report": the last scan's summary and its findings, one per
// line. Choosing a finding tells where its record's lines begin in the
// record log. Not modal: it stays open beside the windows.
class ReportDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReportDialog(QWidget* parent);

  void Show(const ConversionReport& report);
  QListWidget* Findings() const { return findings_; }

 signals:
  void findingChosen(qulonglong logLine);

 private:
  void PlaceBesideMainWindow();

  QLabel* summary_;
  QListWidget* findings_;
};

// One finding as the list shows it; a drawing's bytes one byte to one character.
QString FindingText(const ReportFinding& finding);

}  // namespace dwg
