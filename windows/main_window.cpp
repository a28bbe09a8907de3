#include "windows/main_window.h"

#include <QTimer>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QUrl>
#include <thread>
#include <utility>

#include "file_safety/file_save.h"
#include "memory/spillable.h"
#include "windows/kicad_export.h"
#include "windows/picture_export.h"
#include "scanner/failure.h"
#include "plotting/fonts.h"
#include "report/report_summary.h"
#include "windows/drawing_load.h"
#include "windows/drawing_window.h"
#include "windows/log_text_fill.h"

namespace dwg {
namespace {

constexpr char kOpenFilter[] = "Futurenet DWG Files|*.DWG|All Files|*.*";
constexpr char kSaveFilter[] = "PADS ASCII Files|*.txt|All Files|*.*";
// Longer record logs are shown by the read-only view, which lays out only the
// lines on screen: a text box holding millions of lines takes seconds and
// about half a kilobyte per line.
constexpr std::size_t kEditableLogLines = 250000;

constexpr char kExportFilter[] =
    "PNG Pictures|*.png|SVG Pictures|*.svg|PDF Documents|*.pdf|KiCad Schematics|*.kicad_sch";

template <typename W>
W* Control(QWidget* parent, const char* name, int left, int top, int width, int height) {
  W* widget = new W(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// The memo's lines as 8-bit text, each followed by CR LF; a character without
// an 8-bit form is written as "?".
void WriteMemoLines(const QString& text, ByteSink& sink) {
  QByteArray bytes = text.toLatin1();
  if (bytes.isEmpty()) return;
  if (!bytes.endsWith('\n')) bytes.append('\n');  // the last line has its line end too
  std::string out;
  out.reserve(static_cast<std::size_t>(bytes.size()) * 102 / 100 + 2);
  for (const char c : bytes) {
    if (c == '\n') out.append(kLineEnd);
    else out.push_back(c);
  }
  sink.Write(out);
}

// The first file of a drop, as bytes; nothing unless it is a local file.
std::optional<std::string> DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return std::nullopt;
  const QUrl url = data->urls().constFirst();
  if (!url.isLocalFile() || !url.host().isEmpty()) return std::nullopt;
  // From the address's own bytes: a name that is not UTF-8 keeps them.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// Sets a flag for as long as it lives.
struct Continuing {
  explicit Continuing(bool& flag) : flag_(flag) { flag_ = true; }
  ~Continuing() { flag_ = false; }
  Continuing(const Continuing&) = delete;
  Continuing& operator=(const Continuing&) = delete;
  bool& flag_;
};

// Frees what a scan replaced on a thread of its own. The session and drawing
// hold no widget, and nothing else refers to them any more.
void LetGoInBackground(std::unique_ptr<DrawingSession> session, std::unique_ptr<ScannedDrawing> drawing) {
  // Held by a function, which must be copyable: shared.
  auto held = std::make_shared<std::pair<std::unique_ptr<DrawingSession>, std::unique_ptr<ScannedDrawing>>>(
      std::move(session), std::move(drawing));
  try {
    RunBesideTheWindows([held] {
      held->second.reset();
      held->first.reset();
    });
  } catch (const std::system_error&) {
    // No thread to be had: freed here, as `held` goes.
  }
}

}  // namespace

TForm1::TForm1(const BuildSettings& build, DialogRunner& dialogs, ErrorBox& errors)
    : build_(build),
      dialogs_(dialogs),
      errors_(errors),
      session_(std::make_unique<DrawingSession>(build)),
      openDialog1_(DialogKind::Open, kOpenFilter),
      saveDialog1_(DialogKind::Save, kSaveFilter),
      exportDialog_(DialogKind::Export, kExportFilter) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromStdString(build.mainCaption));
  setFont(FormFont());

  Memo1 = Control<QPlainTextEdit>(this, "Memo1", 40, 120, 377, 209);
  Memo1->setFont(WindowFont("Courier New", QFont::TypeWriter));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Edit1 = Control<QLineEdit>(this, "Edit1", 88, 80, 329, 22);
  Edit1->setFont(WindowFont("Arial", QFont::SansSerif));
  Button1 = Control<QPushButton>(this, "Button1", 40, 32, 75, 25);
  Button1->setText(QStringLiteral("Select File"));
  Edit2 = Control<QLineEdit>(this, "Edit2", 296, 16, 121, 21);
  Edit2->setText(QString::fromStdString(build.edit2Initial));
  Edit3 = Control<QLineEdit>(this, "Edit3", 296, 48, 121, 21);
  Edit3->setText(QString::fromStdString(build.edit3Initial));
  Button3 = Control<QPushButton>(this, "Button3", 128, 32, 75, 25);
  Button3->setText(QStringLiteral("Save File"));
  Button2 = Control<QPushButton>(this, "Button2", build.button2Left, build.button2Top, 129, 25);
  Button2->setText(QStringLiteral("Save Memo Text"));

  Label1 = Control<QLabel>(this, "Label1", 40, 80, 44, 13);
  Label1->setText(QStringLiteral("FileName"));
  Label2 = Control<QLabel>(this, "Label2", 256, 16, 30, 13);
  Label2->setText(QStringLiteral("Size-X"));
  Label3 = Control<QLabel>(this, "Label3", 256, 48, 30, 13);
  Label3->setText(QStringLiteral("Size-Y"));
  for (QLabel* label : {Label1, Label2, Label3}) {
    label->setFocusPolicy(Qt::NoFocus);
    // Labels size themselves to their text: the stand-in face may be wider.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
  }

  QWidget::setTabOrder(Memo1, Edit1);
  QWidget::setTabOrder(Edit1, Button1);
  QWidget::setTabOrder(Button1, Edit2);
  QWidget::setTabOrder(Edit2, Edit3);
  QWidget::setTabOrder(Edit3, Button3);
  QWidget::setTabOrder(Button3, Button2);

  setAcceptDrops(true);
  reportAction_ = new QAction(QStringLiteral("Conversion report..."), this);
  reportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  reportAction_->setEnabled(false);  // until a scan has a report
  addAction(reportAction_);
  reportDialog_ = new ReportDialog(this);
  reportDialog_->setWindowFlag(Qt::Window);
  connect(reportAction_, &QAction::triggered, this, [this] { reportDialog_->Show(session_->Report()); });
  connect(reportDialog_, &ReportDialog::findingChosen, this, &TForm1::ShowLogLine);
  connect(Memo1, &QPlainTextEdit::cursorPositionChanged, this, &TForm1::HighlightElementAtCaret);
  const auto shortcut = [this](const char* text, const QKeySequence& keys) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setShortcut(keys);
    addAction(action);
    return action;
  };
  findAction_ = shortcut("Find...", QKeySequence(Qt::CTRL | Qt::Key_F));
  findNextAction_ = shortcut("Find Next", QKeySequence(Qt::Key_F3));
  findPreviousAction_ = shortcut("Find Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3));
  connect(findAction_, &QAction::triggered, this, [this] {
    const std::optional<QString> text = dialogs_.AskText(this, QStringLiteral("Find"), findText_);
    if (!text || text->isEmpty()) return;
    findText_ = *text;
    RunCommand([this] { FindInLog(false); });
  });
  connect(findNextAction_, &QAction::triggered, this, [this] { RunCommand([this] { FindInLog(false); }); });
  exportAction_ = shortcut("Export picture...", QKeySequence(Qt::CTRL | Qt::Key_E));
  printAction_ = shortcut("Print...", QKeySequence(Qt::CTRL | Qt::Key_P));
  for (QAction* action : {exportAction_, printAction_}) action->setEnabled(false);  // until a scan
  connect(exportAction_, &QAction::triggered, this, [this] { RunCommand([this] { ExportPictureCommand(); }); });
  connect(printAction_, &QAction::triggered, this, [this] { RunCommand([this] { PrintCommand(); }); });
  connect(findPreviousAction_, &QAction::triggered, this, [this] { RunCommand([this] { FindInLog(true); }); });
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  // The buttons' commands by the usual keys, from either window.
  openAction_ = shortcut("Select File...", QKeySequence(Qt::CTRL | Qt::Key_O));
  saveAction_ = shortcut("Save File...", QKeySequence(Qt::CTRL | Qt::Key_S));
  saveMemoAction_ = shortcut("Save Memo Text...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  quitAction_ = shortcut("Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(openAction_, &QAction::triggered, this, &TForm1::Button1Click);
  connect(saveAction_, &QAction::triggered, this, &TForm1::Button3Click);
  connect(saveMemoAction_, &QAction::triggered, this, &TForm1::Button2Click);
  connect(quitAction_, &QAction::triggered, this, &QWidget::close);
  // F6 brings the other window to the front: the drawing window can lie
  // over the whole of this one.
  showDrawingAction_ = shortcut("Show Drawing Window", QKeySequence(Qt::Key_F6));
  showMainAction_ = new QAction(QStringLiteral("Show Main Window"), this);
  showMainAction_->setShortcut(QKeySequence(Qt::Key_F6));
  connect(showDrawingAction_, &QAction::triggered, this, [this] {
    if (!drawingWindow_) return;
    drawingWindow_->show();
    drawingWindow_->raise();
    drawingWindow_->activateWindow();
  });
  connect(showMainAction_, &QAction::triggered, this, [this] {
    show();
    raise();
    activateWindow();
  });
  LogView1 = new RecordLogView(this);
  LogView1->setGeometry(Memo1->geometry());
  LogView1->hide();
  connect(LogView1, &RecordLogView::currentLineChanged, this, [this](qulonglong line) {
    if (drawingWindow_) drawingWindow_->Highlight(drawingWindow_->Model().ElementAtLogLine(line), true);
  });
  connect(LogView1, &RecordLogView::editRequested, this, [this] { RunCommand([this] { EditLongLog(); }); });
  progress_ = new ScanProgress(this, Memo1);
  connect(progress_, &ScanProgress::over, this, &TForm1::TaskOver);
  memoPlace_ = Memo1->geometry();
  button2Place_ = Button2->pos();
  PlaceWindow(*this, {build.mainLeft, build.mainTop, 466, 407});
  laidOutFor_ = size();
}

void TForm1::SetDrawingWindow(TForm2* window) {
  drawingWindow_ = window;
  window->setAcceptDrops(true);
  window->installEventFilter(this);
  // The main window's commands act from the picture too, by their keys and
  // from its context menu.
  const auto separator = [window] {
    auto* line = new QAction(window);
    line->setSeparator(true);
    window->addAction(line);
  };
  for (QAction* action : {openAction_, saveAction_, saveMemoAction_}) window->addAction(action);
  separator();
  for (QAction* action : {exportAction_, printAction_, reportAction_}) window->addAction(action);
  separator();
  for (QAction* action : {findAction_, findNextAction_, findPreviousAction_}) window->addAction(action);
  separator();
  for (QAction* action : {showMainAction_, quitAction_}) window->addAction(action);
  window->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(window, &TForm2::elementPicked, this, &TForm1::SelectElementLines);
}

void TForm1::SelectElementLines(qulonglong element) {
  const DrawingModel& model = drawingWindow_->Model();
  if (element >= model.Elements().size()) return;
  const LogSpan span = model.LogSpanOf(element);
  if (LogView1->isVisible()) {
    const std::uint64_t total = session_->Lines().size();
    if (span.first < total) LogView1->SelectLines(span.first, std::min<std::uint64_t>(span.count, total - span.first));
    return;
  }
  const std::optional<QTextCursor> lines = LogLinesCursor(span.first, span.count);
  if (!lines) return;
  selectingLines_ = true;  // the caret lands on the element's own lines
  ShowSelectedLines(*lines);
  selectingLines_ = false;
}

std::optional<QTextCursor> TForm1::LogLinesCursor(std::uint64_t first, std::uint64_t count) const {
  const std::optional<int> firstBlock = BlockOfLogLine(first);
  if (!firstBlock) return std::nullopt;
  QTextCursor cursor(Memo1->document()->findBlockByNumber(*firstBlock));
  if (count == 0) return cursor;
  const std::uint64_t total = session_->Lines().size();
  const std::uint64_t after = std::min<std::uint64_t>(first + count, total);
  const int lastBlock =
      after < total ? BlockOfLogLine(after).value_or(*firstBlock + 1) - 1 : Memo1->document()->blockCount() - 1;
  const QTextBlock end = Memo1->document()->findBlockByNumber(std::max(lastBlock, *firstBlock));
  cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
  return cursor;
}

void TForm1::ShowSelectedLines(const QTextCursor& lines) {
  Memo1->setTextCursor(lines);
  Memo1->centerCursor();
  // The caret is at the end of the selection; a line is read from its start.
  Memo1->horizontalScrollBar()->setValue(Memo1->horizontalScrollBar()->minimum());
}

void TForm1::HighlightElementAtCaret() {
  if (selectingLines_ || !drawingWindow_) return;
  const std::optional<std::uint64_t> line = LogLineOfBlock(Memo1->textCursor().blockNumber());
  drawingWindow_->Highlight(line ? drawingWindow_->Model().ElementAtLogLine(*line) : std::nullopt, true);
}

std::optional<std::uint64_t> TForm1::LogLineOfBlock(int block) const {
  if (Memo1->document()->isModified()) return std::nullopt;  // edited: its lines no longer match
  return logBlocks_.LineOfBlock(block, session_->Lines().size());
}

std::optional<int> TForm1::BlockOfLogLine(std::uint64_t line) const {
  if (Memo1->document()->isModified()) return std::nullopt;
  return logBlocks_.BlockOfLine(line);
}

void TForm1::Button1Click() {
  if (Busy()) return;  // as any input is while work runs or waits to be finished
  RunCommand([this] {
    openDialog1_.Execute(dialogs_, this);  // a cancel scans the name chosen before
    const QString& chosen = openDialog1_.FileName();
    const std::optional<std::string> name = FileNameBytes(chosen);
    if (!name) throw CannotOpenFile(QFile::encodeName(chosen).toStdString());
    ScanDrawingFile(*name, false);
  });
}

void TForm1::OpenDrawing(const std::string& fileName) {
  if (Busy()) {
    // Due while other work runs under the panel (which reads the log this
    // would replace), or what it led to: once that is over, in the order
    // they came.
    toOpen_.push_back(fileName);
    return;
  }
  StartOpening(fileName);
}

void TForm1::StartOpening(const std::string& fileName) {
  openDialog1_.SetFileName(FileNameText(fileName));
  RunCommand([&] { ScanDrawingFile(fileName, true); });
}

void TForm1::RunBeside(BackgroundTask& task, const QString& doing, std::function<void()> then) {
  progress_->Begin(task, doing, drawingWindow_, [this](const QString& text) { SayDone(text); });  // throws, nothing begun
  afterWait_ = std::move(then);
}

void TForm1::TaskOver() {
  if (const std::function<void()> then = std::exchange(afterWait_, nullptr)) {
    const Continuing on(continuing_);
    RunCommand(then);
  }
  OpenWaiting();
}

void TForm1::OpenWaiting() {
  // One that cannot even begin (no thread, its error box up meanwhile)
  // leaves the rest to be tried after it.
  while (!toOpen_.empty() && !progress_->Waiting() && !afterWait_ && !continuing_) {
    const std::string next = std::move(toOpen_.front());
    toOpen_.pop_front();
    const Continuing on(continuing_);
    StartOpening(next);
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { HandleDrop(event); }

void TForm1::dropEvent(QDropEvent* event) { HandleDrop(event); }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == drawingWindow_ && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    return HandleDrop(event);
  }
  return QWidget::eventFilter(watched, event);
}

bool TForm1::HandleDrop(QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);  // QDragEnterEvent is one too
  const std::optional<std::string> file = DroppedFile(drop->mimeData());
  if (!file) {
    drop->ignore();  // a web address, text, nothing: refused
    return true;
  }
  drop->acceptProposedAction();
  // Opened once the drop is over, as a name on the command line is: the
  // scan's wait must not run inside Qt's delivery of the drop, which keeps
  // the drag's source waiting for the whole scan.
  if (event->type() == QEvent::Drop) {
    QTimer::singleShot(0, this, [this, name = *file] { OpenDrawing(name); });
  }
  return true;
}

void TForm1::Button2Click() {
  RunCommand([this] { SaveMemoText(); });
}

void TForm1::Button3Click() {
  RunCommand([this] { SavePadsFileCommand(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  // FormClose: the session's item lists go with the window; so does Form2,
  // and nothing that waited to be opened opens any more.
  toOpen_.clear();
  if (drawingWindow_) drawingWindow_->close();
  event->accept();
  QApplication::quit();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The record log grows with the window (never below its first size), and
  // "Save Memo Text" stays under it.
  const int grownX = std::max(0, width() - laidOutFor_.width());
  const int grownY = std::max(0, height() - laidOutFor_.height());
  Memo1->setGeometry(memoPlace_.adjusted(0, 0, grownX, grownY));
  LogView1->setGeometry(Memo1->geometry());
  Button2->move(button2Place_ + QPoint(0, grownY));
}

void TForm1::RunCommand(const std::function<void()>& command) {
  try {
    command();
  } catch (const Failure& failure) {
    // A name typed in the open dialog that names no file: nothing happens,
    // the drawing on show stays the one every save is kept off.
    if (failure.Kind() == FailureKind::NoSuchDrawing) return;
    errors_.Show(this, QString::fromStdString(build_.programName),
                 QString::fromLocal8Bit(Message(failure, FailureReader::Window).c_str()) + QLatin1Char('.'));
  } catch (const std::exception& error) {  // memory that ran out
    errors_.Show(this, QString::fromStdString(build_.programName),
                 QString::fromLocal8Bit(error.what()) + QLatin1Char('.'));
  }
}

void TForm1::ScanDrawingFile(const std::string& fileName, bool named) {
  load_ = std::make_unique<DrawingLoad>(
      build_, fileName, drawingWindow_ ? drawingWindow_->NewDrawing() : std::make_unique<ScannedDrawing>(build_.paintBox));
  // While the next drawing loads, the one on show hands its large buffers
  // to a file, beside the scan, read back only where a step touches them:
  // the two never fill memory at once (a cancelled load leaves this one on
  // show, as it was). Once the load is over, what is left of the move
  // stops (a slow disk never holds the windows for more than a piece).
  const DrawingModel* shown = ShownModel();
  moving_ = std::make_unique<MoveAside>([shown, session = session_.get(), hook = movedAsideHook_](SpillFile& file) {
    if (shown) shown->MoveTo(file);
    if (session) session->MoveTo(file);
    if (hook) hook();
  });
  try {
    RunBeside(*load_, QStringLiteral("Reading %1").arg(FileNameText(fileName)),
              [this, fileName, named] { FinishLoad(fileName, named); });
  } catch (...) {
    moving_.reset();  // stops the move before anything of the drawing on show is let go
    load_.reset();
    throw;
  }
}

void TForm1::FinishLoad(const std::string& fileName, bool named) {
  moving_.reset();  // stops the move before anything of the drawing on show is let go
  const std::unique_ptr<DrawingLoad> load = std::move(load_);
  if (!load->Finished() || load->Cancelled()) {
    // The drawing on show stays as it was.
    if (drawingWindow_) drawingWindow_->ShowNote(QStringLiteral("Cancelled: %1").arg(FileNameText(fileName)));
    return;
  }
  if (load->Started()) {
    // The scan got as far as the file: what it produced is on show, all of
    // it, even when an error ended it part-way.
    std::unique_ptr<DrawingSession> sessionBefore = std::exchange(session_, load->TakeSession());
    std::unique_ptr<ScannedDrawing> drawing = load->TakeDrawing();
    Edit1->setText(FileNameText(fileName));
    if (drawing->HasSheet()) {
      Edit2->setText(QString::number(drawing->Model().Sheet().x));
      Edit3->setText(QString::number(drawing->Model().Sheet().y));
    }
    // The drawing on show is the one kept: the drawing window's, or, without
    // one, the main window's own.
    std::unique_ptr<ScannedDrawing> drawingBefore =
        drawingWindow_ ? drawingWindow_->Adopt(std::move(drawing)) : std::exchange(ownDrawing_, std::move(drawing));
    std::unique_ptr<ScannedDrawing> ownBefore = drawingWindow_ ? std::move(ownDrawing_) : nullptr;
    ShowScanResults();
    // A million records take a while to free: not on the windows' time.
    LetGoInBackground(std::move(sessionBefore), std::move(drawingBefore));
    if (ownBefore) LetGoInBackground(nullptr, std::move(ownBefore));
  }
  if (!load->Error()) return;
  try {
    std::rethrow_exception(load->Error());
  } catch (const Failure& failure) {
    // A name given to the program (not typed in the open dialog) that
    // names no file: said as any file that cannot be opened is.
    if (named && failure.Kind() == FailureKind::NoSuchDrawing) throw CannotOpenFile(fileName);
    throw;
  }
}

void TForm1::ShowScanResults() {
  FillMemo();
  // Which drawing is on show, and what it became.
  if (drawingWindow_) {
    drawingWindow_->SetStatusText(Edit1->text().section(QLatin1Char('/'), -1) + QStringLiteral(": ") +
                                  QString::fromStdString(ReportSummary(session_->Report())));
  }
  for (QAction* action : {reportAction_, exportAction_, printAction_}) action->setEnabled(true);
  if (reportDialog_->isVisible()) reportDialog_->Show(session_->Report());
}

void TForm1::ExportPictureCommand() {
  if (!drawingWindow_) return;
  const auto name = AskSaveName(exportDialog_);
  if (!name) return;
  if (IsKicadSchematicName(*name)) {  // the drawing itself, not the view
    ExportKicadSchematic(drawingWindow_->Model(), *name, session_->Ledger());
  } else {
    // At the screen's pixel ratio: what the user sees, as sharp.
    ExportPicture(drawingWindow_->Model(), drawingWindow_->View(), drawingWindow_->ShownBox(), *name, session_->Ledger(),
                  std::max(1, qRound(drawingWindow_->devicePixelRatioF())));
  }
  SayDone(QStringLiteral("Saved %1").arg(FileNameText(*name)));
}

void TForm1::PrintCommand() {
  if (!drawingWindow_) return;
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer, drawingWindow_->ShownBox());
  if (!dialogs_.AskPrinter(this, printer)) return;
  PrintPicture(drawingWindow_->Model(), drawingWindow_->View(), drawingWindow_->ShownBox(), printer);
}

void TForm1::FindInLog(bool backwards) {
  if (findText_.isEmpty()) return;
  const auto note = [this](const QString& text) {
    if (drawingWindow_) drawingWindow_->ShowNote(text);
  };
  // A search that finds nothing must say so where the user looks: the
  // drawing window's status line, or a box when that window is closed.
  const auto notFound = [&] {
    const QString text = QStringLiteral("\"%1\" not found").arg(findText_);
    if (drawingWindow_ && drawingWindow_->isVisible()) drawingWindow_->ShowNote(text);
    else errors_.Show(this, QString::fromStdString(build_.programName), text);
  };
  if (LogView1->isVisible()) {
    bool wrapped = false;
    const std::optional<std::uint64_t> line = LogView1->Find(findText_, backwards, wrapped);
    // Lines that could not be read (the drawing changed on disk) were
    // searched as empty: said so, not that the text is nowhere.
    if (const std::optional<Failure> problem = session_->Lines().Problem()) throw *problem;
    if (!line) {
      notFound();
      return;
    }
    if (wrapped) {
      note(backwards ? QStringLiteral("\"%1\": search went on from the end").arg(findText_)
                     : QStringLiteral("\"%1\": search went on from the start").arg(findText_));
    }
    ShowLogLine(*line);
    return;
  }
  QTextDocument* document = Memo1->document();
  const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextCursor found = document->find(findText_, Memo1->textCursor(), flags);
  bool wrapped = false;
  if (found.isNull()) {  // wrap around
    QTextCursor from(document);
    if (backwards) from.movePosition(QTextCursor::End);
    found = document->find(findText_, from, flags);
    wrapped = true;
  }
  if (found.isNull()) {
    notFound();
    return;
  }
  if (wrapped) {
    note(backwards ? QStringLiteral("\"%1\": search went on from the end").arg(findText_)
                   : QStringLiteral("\"%1\": search went on from the start").arg(findText_));
  }
  Memo1->setTextCursor(found);  // the caret on a record's line highlights its element
  Memo1->centerCursor();
}

void TForm1::ShowLogLine(qulonglong line) {
  if (LogView1->isVisible()) {
    LogView1->SelectLines(line, 1);
    if (drawingWindow_) drawingWindow_->Highlight(drawingWindow_->Model().ElementAtLogLine(line), true);
    return;
  }
  // A text holding CR or LF before it takes more than one block.
  const std::optional<int> number = BlockOfLogLine(line);
  if (!number) return;  // the text box was edited since
  const QTextBlock block = Memo1->document()->findBlockByNumber(*number);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  ShowSelectedLines(cursor);
}

void TForm1::FillMemo() {
  if (session_->Lines().size() > kEditableLogLines) {
    Memo1->setPlainText(QString());
    Memo1->document()->setModified(false);
    logBlocks_.Clear();
    Memo1->hide();
    LogView1->SetLog(&session_->Lines());
    LogView1->setGeometry(Memo1->geometry());
    LogView1->show();
    return;
  }
  FillTextBox();
}

void TForm1::FillTextBox() {
  LogView1->hide();
  LogView1->SetLog(nullptr);
  Memo1->show();
  // One bulk fill: line-by-line appends through the widget cost far more.
  const LogLines& log = session_->Lines();
  QString text;
  logBlocks_.Clear();
  AppendLogText(text, log, 0, log.size(), logBlocks_);
  if (const std::optional<Failure> problem = log.Problem()) {
    logBlocks_.Clear();
    Memo1->setPlainText(QString());  // nor the last drawing's log under this one's name
    Memo1->document()->setModified(false);
    throw *problem;  // never a box of empty lines in place of the log
  }
  Memo1->setPlainText(text);
  Memo1->document()->setModified(false);
}

void TForm1::EditLongLog() {
  if (!LogView1->isVisible() || Busy()) return;
  const LogLines& log = session_->Lines();
  // The element on show stays the one highlighted while the box fills (and
  // until its caret goes where the reader's was).
  selectingBefore_ = std::exchange(selectingLines_, true);
  // A slice at a time, under the progress panel: millions of lines take
  // seconds to put into the box, and the windows keep answering meanwhile.
  fill_ = std::make_unique<LogTextFill>(log, *Memo1);
  try {
    RunBeside(*fill_,
              QStringLiteral("Putting %1 log lines into the text box")
                  .arg(QLocale(QLocale::English).toString(qulonglong(log.size()))),
              [this] { FinishEdit(); });
  } catch (...) {
    selectingLines_ = selectingBefore_;
    fill_.reset();
    throw;
  }
}

void TForm1::FinishEdit() {
  struct KeepHighlight {
    bool& selecting;
    bool before;
    ~KeepHighlight() { selecting = before; }
  } keep{selectingLines_, selectingBefore_};
  const std::unique_ptr<LogTextFill> fill = std::move(fill_);
  if (fill->Error()) std::rethrow_exception(fill->Error());  // the read-only view stays
  if (!fill->Finished() || fill->Cancelled()) {
    SayDone(QStringLiteral("Cancelled: the record log stays read-only"));
    return;
  }
  logBlocks_ = fill->TakeBlocks();
  if (drawingWindow_) drawingWindow_->ShowSummary();  // in place of the fill's last figure
  // The box opens where the reader was: the same lines on top, the same
  // lines selected, scrolled as far across.
  const std::uint64_t top = LogView1->TopLine();
  const std::optional<std::uint64_t> current = LogView1->CurrentLine();
  const std::uint64_t selected = LogView1->SelectionCount();
  const int across = LogView1->ScrolledAcross();
  const std::optional<std::uint64_t> longest = LogView1->LongestLine();
  LogView1->hide();
  LogView1->SetLog(nullptr);
  Memo1->show();
  if (current) {
    if (const std::optional<QTextCursor> lines = LogLinesCursor(*current, selected)) Memo1->setTextCursor(*lines);
  }
  Memo1->verticalScrollBar()->setValue(logBlocks_.BlockOfLine(top));
  // The box is as wide as the lines it has laid out: the longest is laid
  // out now, so that it scrolls as far across as the read-only view did.
  if (longest) {
    Memo1->document()->documentLayout()->blockBoundingRect(
        Memo1->document()->findBlockByNumber(logBlocks_.BlockOfLine(*longest)));
  }
  Memo1->horizontalScrollBar()->setValue(across);
}

std::optional<std::string> TForm1::AskSaveName(FileDialog& dialog) {
  if (!dialog.Execute(dialogs_, this)) return std::nullopt;
  const std::optional<std::string> name = FileNameBytes(dialog.FileName());
  if (!name) throw CannotCreateFile(QFile::encodeName(dialog.FileName()).toStdString());
  // Never over the drawing itself: it would be lost for the PADS text or the log.
  session_->CheckNotTheDrawing(*name);
  return name;
}

void TForm1::SaveMemoText() {
  const auto name = AskSaveName(saveDialog1_);
  if (!name) return;
  if (!Memo1->document()->isModified()) {
    // Unedited, the box shows the record log: save its bytes as they are.
    session_->SaveRecordLog(*name);
  } else {
    const QString text = Memo1->toPlainText();
    SaveFile(*name, [&](ByteSink& sink) { WriteMemoLines(text, sink); }, &session_->Ledger());
  }
  SayDone(QStringLiteral("Saved %1").arg(FileNameText(*name)));
}

void TForm1::SayDone(const QString& text) {
  if (drawingWindow_ && drawingWindow_->isVisible()) drawingWindow_->ShowNote(text);
}

const DrawingModel* TForm1::ShownModel() const {
  if (ownDrawing_) return &ownDrawing_->Model();  // scanned before there was a drawing window
  return drawingWindow_ ? &drawingWindow_->Model() : nullptr;
}

const DecodedElements& TForm1::KeptElements() const {
  const DrawingModel* shown = ShownModel();
  return shown ? shown->Store() : session_->Elements();  // the session keeps none of a window's scan
}

void TForm1::SavePadsFileCommand() {
  const auto name = AskSaveName(saveDialog1_);
  if (!name) return;
  session_->SavePadsFile(*name, KeptElements());
  SayDone(QStringLiteral("Saved %1").arg(FileNameText(*name)));
}

}  // namespace dwg
