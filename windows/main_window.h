#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "session/build_settings.h"
#include "windows/dialogs.h"
#include "session/drawing_session.h"
#include "windows/report_dialog.h"
#include "windows/record_log_view.h"
#include "windows/scan_progress.h"
#include "windows/drawing_load.h"
#include "windows/log_text_fill.h"
#include "memory/spillable.h"
#include "windows/drawing_window.h"
#include "windows/log_blocks.h"
#include "windows/window_file_names.h"

namespace dwg {

// The main window: three commands over the drawing session, the record log in
// Memo1, the file name and sheet size in the edit boxes. The session holds
// the scan's results; the window keeps the last scan's drawing only where
// there is no drawing window to show it.
class TForm1 : public QWidget {
  Q_OBJECT
 public:
  TForm1(const BuildSettings& build, DialogRunner& dialogs, ErrorBox& errors);

  // The drawing window shows every scan; a file dropped on it opens as on
  // this window.
  void SetDrawingWindow(TForm2* window);

  // Scans `fileName` (bytes) exactly as "Select File" would had the user
  // chosen it, and offers it in the open dialog from then on: for a name on
  // the command line and a file dropped on a window. While other work runs
  // under the progress panel, once that is over.
  void OpenDrawing(const std::string& fileName);
  // A command's work runs beside the windows (a scan, the Edit fill), or a
  // drawing waits to be opened after it: what it does is not all done yet.
  bool Busy() const { return progress_->Waiting() || afterWait_ || continuing_ || !toOpen_.empty(); }
  // For tests: runs on the thread that moves the drawing on show into a
  // file while the next loads, once it has moved it (a test holds the load
  // until then). Empty (the default): nothing runs.
  void SetMovedAsideHook(std::function<void()> hook) { movedAsideHook_ = std::move(hook); }

  QPlainTextEdit* Memo1;
  // In Memo1's place when the record log is too long for it.
  RecordLogView* LogView1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QPushButton* Button3;
  QPushButton* Button2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;

  const DrawingSession& Session() const { return *session_; }
  const FileDialog& OpenDialog1() const { return openDialog1_; }
  const FileDialog& SaveDialog1() const { return saveDialog1_; }
  // "Conversion report..." (Ctrl+R, and the drawing window's context menu).
  QAction* ReportAction() const { return reportAction_; }
  // Find in the record log: Ctrl+F asks for a text, F3 finds the next,
  // Shift+F3 the previous, wrapping around; a found record line highlights
  // its element as the caret does.
  QAction* FindAction() const { return findAction_; }
  // "Export picture..." (Ctrl+E) and "Print..." (Ctrl+P): the view on show,
  // from either window and the drawing window's context menu.
  QAction* ExportAction() const { return exportAction_; }
  // Ctrl+O, Ctrl+S, Ctrl+Shift+S and Ctrl+Q in either window; F6 brings the other window to the front.
  QAction* OpenAction() const { return openAction_; }
  QAction* QuitAction() const { return quitAction_; }
  QAction* PrintAction() const { return printAction_; }
  QAction* FindNextAction() const { return findNextAction_; }
  QAction* FindPreviousAction() const { return findPreviousAction_; }
  ReportDialog* Report() const { return reportDialog_; }
  // The panel shown while a drawing loads, with its Cancel.
  ScanProgress* Progress() const { return progress_; }

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // drops on the drawing window

 private:
  // Runs a command; an error it raises goes to the error box, text plus ".".
  void RunCommand(const std::function<void()>& command);
  // Starts the scan of `fileName` under the progress panel; what it made is
  // taken over once it is over (FinishLoad). `named`: a name given to the
  // program rather than typed in the open dialog.
  void ScanDrawingFile(const std::string& fileName, bool named);
  void FinishLoad(const std::string& fileName, bool named);
  // Starts `task` under the progress panel; `then` runs once it is over, as
  // a command of its own (its error goes to the error box), and then a
  // drawing dropped meanwhile is opened.
  void RunBeside(BackgroundTask& task, const QString& doing, std::function<void()> then);
  void TaskOver();
  // Opens the drawings that waited, in turn, until one runs under the panel.
  void OpenWaiting();
  void StartOpening(const std::string& fileName);
  // Takes a drag that brings a local file; opens the file when it is dropped.
  bool HandleDrop(QEvent* event);
  void FillMemo();
  void FillTextBox();
  // "Edit": the long log shown read-only goes into the text box after all,
  // where the reader was in it.
  void EditLongLog();
  void FinishEdit();
  void SaveMemoText();
  void SavePadsFileCommand();
  // What a command did, or how far work beside the windows is, where the
  // user looks: the drawing window's status line (when it is on show).
  void SayDone(const QString& text);
  // The last drawing scanned: the one the main window kept when there was no
  // drawing window, else the drawing window's; null before any.
  const DrawingModel* ShownModel() const;
  // Its elements (none before any scan).
  const DecodedElements& KeptElements() const;
  void ShowScanResults();  // the log in Memo1, the summary, the report
  void ShowLogLine(qulonglong line);
  void FindInLog(bool backwards);
  void ExportPictureCommand();
  void PrintCommand();
  // Picture and record log, both ways: a picked element selects its log
  // lines; the caret on a record's log line highlights its element.
  void SelectElementLines(qulonglong element);
  // Selects whole log lines and shows them from their first character.
  void ShowSelectedLines(const QTextCursor& lines);
  // A cursor over log lines [first, first + count) as the box shows them
  // (count 0: the caret at the first's start); nothing once it was edited.
  std::optional<QTextCursor> LogLinesCursor(std::uint64_t first, std::uint64_t count) const;
  void HighlightElementAtCaret();
  // Memo1 shows a CR or LF inside a log line (a Tarnwick text) as a line
  // break, so its lines are not always the log's: the log line of a block
  // and back. Nothing once the user has edited the box.
  std::optional<std::uint64_t> LogLineOfBlock(int block) const;
  std::optional<int> BlockOfLogLine(std::uint64_t line) const;
  // Asks `dialog` for a name to save under; empty when the user cancels.
  // Throws "Cannot create file" for the open drawing and for a name whose
  // bytes are unknown.
  std::optional<std::string> AskSaveName(FileDialog& dialog);

  const BuildSettings& build_;
  DialogRunner& dialogs_;
  ErrorBox& errors_;
  std::unique_ptr<DrawingSession> session_;
  FileDialog openDialog1_;
  FileDialog saveDialog1_;
  TForm2* drawingWindow_ = nullptr;
  std::function<void()> movedAsideHook_;
  std::unique_ptr<ScannedDrawing> ownDrawing_;  ///< the last scan's drawing where there is no drawing window
  QAction* openAction_;
  QAction* saveAction_;
  QAction* saveMemoAction_;
  QAction* quitAction_;
  QAction* showDrawingAction_;  ///< F6 in this window
  QAction* showMainAction_;     ///< F6 in the drawing window
  QAction* reportAction_;
  QAction* findAction_;
  QAction* exportAction_;
  QAction* printAction_;
  FileDialog exportDialog_;
  QAction* findNextAction_;
  QAction* findPreviousAction_;
  QString findText_;
  ReportDialog* reportDialog_;
  ScanProgress* progress_;
  QSize laidOutFor_;     ///< the client size the controls' places were made for
  QRect memoPlace_;
  QPoint button2Place_;
  bool selectingLines_ = false;
  // Log lines that Memo1 shows as more than one block: (log line, extra
  // blocks up to and including it), in order.
  LogBlocks logBlocks_;  ///< where the log's lines are in the text box
  std::deque<std::string> toOpen_;  ///< drawings dropped or named while other work ran
  std::function<void()> afterWait_;  ///< what the work under the panel leads to, once over
  bool selectingBefore_ = false;    ///< selectingLines_ before the Edit fill
  // What the work led to is running (its error box may be up, running the
  // windows' events): a drawing dropped meanwhile waits its turn.
  bool continuing_ = false;
  // The work under the panel, last: it goes first, before what it reads.
  std::unique_ptr<LogTextFill> fill_;
  std::unique_ptr<MoveAside> moving_;  ///< the drawing on show moving aside while the next loads
  std::unique_ptr<DrawingLoad> load_;
};

}  // namespace dwg
