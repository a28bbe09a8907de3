// Drawings too large to open in a blink: the scan runs beside the windows,
// which stay responsive and can cancel it, and a long record log is shown
// without an editable text box.

#include <QApplication>
#include <QAction>
#include <QShortcutEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <gtest/gtest.h>

#include "memory/spillable.h"
#include "scanner/byte_sink.h"
#include "scanner/drawing_scanner.h"
#include "session/drawing_session.h"
#include "windows/drawing_load.h"
#include "support/drawing_bytes.h"
#include "support/gate.h"
#include "support/run_program.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "geometry/view_mapping.h"
#include "windows/main_window.h"
#include "windows/drawing_window.h"
#include "drawing/drawing_plot.h"

namespace dwg {
namespace {

// A log line as the text box shows it.
QString Latin1Line(const LogLines& log, std::uint64_t line) {
  const std::string_view bytes = log.Line(line);
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

using test::DrawingBytes;

class DrawingLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form1 = std::make_unique<TForm1>(TarnwickBuild(), dialogs, errors);
    form2 = std::make_unique<TForm2>(TarnwickBuild().drawingWindow, TarnwickBuild().paintBox);
    form1->SetDrawingWindow(form2.get());
    form1->show();
  }
  void TearDown() override { EXPECT_TRUE(DrawingLoad::WaitForAll(std::chrono::seconds(30))); }
  void Select(const std::string& drawing) {
    dialogs.answers.push_back(QString::fromStdString(drawing));
    form1->Button1->click();
    test::WaitUntilDone(*form1);
  }
  QPointF PixelOf(double x, double y) const {
    const ViewMapping mapping(form2->Plotter().Graph().Frame(), WholeSheet(form2->Model().Sheet()));
    const PixelPosition p = mapping.ToPixel(x, y);
    return {p.x, p.y};
  }
  void Click(QWidget* widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
  void Key(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  }

  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  test::CapturedErrors errors;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
};

TEST_F(DrawingLoadTest, ACancelledScanLeavesTheDrawingOnShowAndInputMeanwhileIsDropped) {
  const std::string first = DrawingBytes().Header(100, 100).Line(10, 50, 80, 0).WriteTo(dir.Path("a.dwg"));
  Select(first);
  const QString firstLog = form1->Memo1->toPlainText();
  ASSERT_EQ(form2->Model().Elements().size(), 1u);

  // The second drawing's scan is held once its header is read, so that it
  // surely still runs when the panel shows and the input below comes.
  const std::string large = dir.Path("large.dwg");
  test::WriteFileBytes(large, test::LargeDrawing(600000));
  test::Gate held;
  DrawingLoad::SetHeaderReadHook([&] { held.Wait(); });
  form1->Progress()->SetShowAfter(std::chrono::milliseconds(0));

  QString shownMeanwhile;
  bool panelShown = false;
  QMetaObject::Connection meanwhile;
  meanwhile = QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
    QObject::disconnect(meanwhile);  // the large drawing's wait only
    panelShown = form1->Progress()->isVisible();
    shownMeanwhile = form2->StatusLine()->text();
    Click(form2->PaintBox1(), PixelOf(50, 50));  // on the line on show: would pick it
    Key(form2.get(), Qt::Key_Plus);              // would zoom
    Click(form1->Button3, QPointF(5, 5));        // would ask where to save
    QShortcutEvent find(form1->FindAction()->shortcut(), 0);  // Ctrl+F, as the key map hands it to its action
    QApplication::sendEvent(form1->FindAction(), &find);
    Key(form1.get(), Qt::Key_Escape);            // cancels
    held.Open();  // the scan goes on to its next record, where it stops
  });
  Select(large);
  DrawingLoad::SetHeaderReadHook({});
  held.Open();
  QApplication::processEvents();

  EXPECT_TRUE(panelShown);
  EXPECT_TRUE(shownMeanwhile.startsWith(QStringLiteral("Reading "))) << shownMeanwhile.toStdString();
  EXPECT_EQ(form1->Edit1->text(), QString::fromStdString(first));
  EXPECT_EQ(form1->Memo1->toPlainText(), firstLog);
  EXPECT_EQ(form1->Session().DrawingName(), first);
  EXPECT_EQ(form2->Model().Sheet().x, 100);
  EXPECT_FALSE(form2->Highlighted());
  EXPECT_FALSE(form2->View());
  EXPECT_TRUE(dialogs.answers.empty());
  EXPECT_EQ(dialogs.offered.size(), 2u);  // the two open dialogs; no save dialog
  EXPECT_TRUE(errors.shown.empty());
  EXPECT_FALSE(form1->Progress()->isVisible());

  // Input flows again, and the next drawing opens as ever.
  Select(DrawingBytes().Header(300, 300).Line(1, 1, 2, 2).WriteTo(dir.Path("b.dwg")));
  EXPECT_EQ(form2->Model().Sheet().x, 300);
  Click(form2->PaintBox1(), PixelOf(2, 2));
  EXPECT_EQ(form2->Highlighted(), 0u);
}

// A drawing dropped (or named) while another loads opens once that load is
// over, in the order they came; none is lost and none replaces the log the
// load is about to show.
TEST_F(DrawingLoadTest, DrawingsDroppedWhileOneLoadsOpenAfterItInTurn) {
  const std::string first = DrawingBytes().Header(100, 100).Line(10, 50, 80, 0).WriteTo(dir.Path("a.dwg"));
  const std::string second = DrawingBytes().Header(200, 200).Line(1, 1, 2, 2).WriteTo(dir.Path("b.dwg"));
  const std::string third = DrawingBytes().Header(300, 300).Text(5, 5, 0, "C").WriteTo(dir.Path("c.dwg"));
  test::Gate held;
  DrawingLoad::SetHeaderReadHook([&] { held.Wait(); });
  form1->Progress()->SetShowAfter(std::chrono::milliseconds(0));
  std::vector<std::string> seenMeanwhile;
  QMetaObject::Connection meanwhile;
  meanwhile = QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
    QObject::disconnect(meanwhile);  // the first load's wait only
    form1->OpenDrawing(second);
    form1->OpenDrawing(third);
    seenMeanwhile.push_back(form1->Session().DrawingName());  // still none: the first is held
    DrawingLoad::SetHeaderReadHook({});
    held.Open();
  });
  Select(first);  // waits until every drawing waiting is open
  EXPECT_EQ(seenMeanwhile, std::vector<std::string>{""});
  EXPECT_EQ(form1->Session().DrawingName(), third);
  EXPECT_EQ(form1->Edit1->text(), QString::fromStdString(third));
  EXPECT_EQ(form2->Model().Sheet().x, 300);
  EXPECT_EQ(form1->OpenDialog1().FileName(), QString::fromStdString(third));
  EXPECT_TRUE(errors.shown.empty());
  EXPECT_FALSE(form1->Busy());

  // Closing the main window ends the program: what waited opens no more.
  meanwhile = QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
    QObject::disconnect(meanwhile);
    form1->OpenDrawing(first);
    form1->close();  // cancels the load too
  });
  form1->OpenDrawing(second);
  test::WaitUntilDone(*form1);
  EXPECT_EQ(form1->Session().DrawingName(), third);
  EXPECT_FALSE(form2->isVisible());
}

// Input that comes as a load ends (just after Cancel, or queued behind the
// scan's own end) is dropped like any input during it: no command runs
// between the load's end and the drawing it leads to.
TEST_F(DrawingLoadTest, InputAsALoadEndsIsDroppedNotRunAgainstIt) {
  const std::string first = DrawingBytes().Header(100, 100).Line(10, 50, 80, 0).WriteTo(dir.Path("a.dwg"));
  const std::string second = DrawingBytes().Header(200, 200).Line(1, 1, 2, 2).WriteTo(dir.Path("b.dwg"));
  form1->Progress()->SetShowAfter(std::chrono::milliseconds(0));
  for (const bool cancel : {true, false}) {
    Select(first);
    const std::size_t offered = dialogs.offered.size();
    test::Gate held;
    DrawingLoad::SetHeaderReadHook([&] { held.Wait(); });
    QMetaObject::Connection meanwhile;
    meanwhile = QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
      QObject::disconnect(meanwhile);
      if (cancel) form1->Progress()->CancelButton()->click();
      DrawingLoad::SetHeaderReadHook({});
      held.Open();
      if (cancel) {
        Click(form1->Button1, QPointF(5, 5));  // straight after Cancel
      } else {
        ASSERT_TRUE(DrawingLoad::WaitForAll(std::chrono::seconds(30)));  // the scan's end is queued now
        QMetaObject::invokeMethod(form1->Button1, [&] { Click(form1->Button1, QPointF(5, 5)); }, Qt::QueuedConnection);
      }
    });
    Select(second);
    EXPECT_EQ(dialogs.offered.size(), offered + 1) << "the click's open dialog came up (cancel " << cancel << ")";
    EXPECT_EQ(form1->Session().DrawingName(), cancel ? first : second);
    EXPECT_EQ(form2->StatusLine()->text().startsWith(QStringLiteral("Cancelled")), cancel);
    EXPECT_FALSE(form1->Progress()->Waiting());
    EXPECT_TRUE(errors.shown.empty());
  }
}

// A drawing dropped while the error box of a load is up (a modal box runs
// the windows' events) waits its turn behind the drawing that came before it.
TEST_F(DrawingLoadTest, ADrawingDroppedWhileALoadsErrorIsShownWaitsItsTurn) {
  const std::string folder = dir.Path("folder.dwg");
  std::filesystem::create_directory(folder);
  const std::string c = DrawingBytes().Header(300, 300).Line(1, 1, 2, 2).WriteTo(dir.Path("c.dwg"));
  const std::string d = DrawingBytes().Header(400, 400).Line(1, 1, 2, 2).WriteTo(dir.Path("d.dwg"));
  form1->Progress()->SetShowAfter(std::chrono::milliseconds(0));
  QMetaObject::Connection meanwhile;
  meanwhile = QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
    QObject::disconnect(meanwhile);
    form1->OpenDrawing(c);
  });
  errors.meanwhile = [&] { form1->OpenDrawing(d); };
  form1->OpenDrawing(folder);
  test::WaitUntilDone(*form1);
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_NE(errors.shown[0].indexOf(QStringLiteral("folder.dwg")), -1) << errors.shown[0].toStdString();
  EXPECT_EQ(form1->Session().DrawingName(), d);
  EXPECT_EQ(form1->OpenDialog1().FileName(), QString::fromStdString(d));
}

// Where the buffer at `address` lies: "" for memory of the process's own,
// else the name of the file mapped there (as /proc shows it).
std::string MappedFileAt(const void* address) {
  std::ifstream maps("/proc/self/maps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    fields >> std::hex >> begin >> dash >> end;
    if (at < begin || at >= end) continue;
    std::string perms, offset, device, path;
    std::uint64_t inode = 0;
    fields >> perms >> offset >> device >> std::dec >> inode;
    std::getline(fields >> std::ws, path);
    return inode == 0 ? std::string() : path;
  }
  return "(not mapped)";
}

// While the next drawing loads, the one on show hands its elements, their
// index and its log's index to a file, so that the two never fill memory
// at once; a cancelled load leaves it whole: its PADS file, its log and its
// views are as before.
TEST_F(DrawingLoadTest, TheDrawingOnShowWaitsInAFileWhileTheNextLoads) {
  const std::string first = dir.Path("first.dwg");
  test::WriteFileBytes(first, test::AnyShapeDrawing(5, 120000));  // elements past a mapped buffer's size
  Select(first);
  ASSERT_GT(form2->Model().Elements().size() * sizeof(DecodedElement), kMappedFrom);
  const std::vector<DecodedElement> elements(form2->Model().Elements().begin(), form2->Model().Elements().end());
  const std::string padsBefore = dir.Path("before.txt"), padsAfter = dir.Path("after.txt");
  dialogs.answers.push_back(QString::fromStdString(padsBefore));
  form1->Button3Click();
  const std::uint64_t lines = form1->Session().Lines().size();
  const std::string lastLine(form1->Session().Lines().Line(lines - 1));
  form2->show();
  // Until the view's own picture is on show (a large drawing's is drawn behind).
  const auto settle = [&] {
    while (form2->ViewPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
  };
  Key(form2.get(), Qt::Key_Plus);
  settle();
  const QImage zoomedBefore = form2->Plotter().Surface().Image().copy();
  Key(form2.get(), Qt::Key_Home);
  settle();

  const std::string large = dir.Path("large.dwg");
  test::WriteFileBytes(large, test::LargeDrawing(200000));
  // The load is held until the drawing on show has moved, then cancelled.
  test::Gate held, moved;
  DrawingLoad::SetHeaderReadHook([&] { held.Wait(); });
  form1->SetMovedAsideHook([&] { moved.Open(); });
  if (!SpillFile().IsOpen()) moved.Open();  // no folder on a disk: nothing moves
  QMetaObject::Connection meanwhile;
  meanwhile = QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
    QObject::disconnect(meanwhile);
    moved.Wait();
    Key(form1.get(), Qt::Key_Escape);  // cancels
    held.Open();
  });
  form1->Progress()->SetShowAfter(std::chrono::milliseconds(0));
  Select(large);
  DrawingLoad::SetHeaderReadHook({});
  held.Open();
  QApplication::processEvents();

  // In a file with no name (where there is a folder on a disk for one),
  // read back only as it is read.
  const std::string elementsWhere = MappedFileAt(form2->Model().Elements().data());
  if (SpillFile().IsOpen()) EXPECT_NE(elementsWhere.find("(deleted)"), std::string::npos) << elementsWhere;
  EXPECT_EQ(form1->Session().DrawingName(), first);
  ASSERT_EQ(form2->Model().Elements().size(), elements.size());
  EXPECT_TRUE(std::equal(elements.begin(), elements.end(), form2->Model().Elements().begin(),
                         [](const DecodedElement& a, const DecodedElement& b) {
                           return std::memcmp(&a, &b, sizeof a) == 0;
                         }));
  dialogs.answers.push_back(QString::fromStdString(padsAfter));
  form1->Button3Click();
  EXPECT_EQ(test::ReadFileBytes(padsAfter), test::ReadFileBytes(padsBefore));
  EXPECT_EQ(form1->Session().Lines().size(), lines);
  EXPECT_EQ(std::string(form1->Session().Lines().Line(lines - 1)), lastLine);
  Key(form2.get(), Qt::Key_Plus);
  settle();
  EXPECT_EQ(form2->Plotter().Surface().Image(), zoomedBefore);
  EXPECT_TRUE(errors.shown.empty());
}

// The window keeps no log text: its lines are read again from the drawing.
// A file renamed over the drawing leaves them as they were, and "Save Memo
// Text" still saves the scan's bytes; a drawing changed where it lies is
// said so, in the view and by the save, which writes nothing.
TEST_F(DrawingLoadTest, TheLogIsReadFromTheDrawingWhichMustNotChangeMeanwhile) {
  const std::string drawing = dir.Path("large.dwg");
  test::WriteFileBytes(drawing, test::LargeDrawing(160000));
  RecordLog kept;
  ScanListener nobody;
  ScanDrawingFile(drawing, TarnwickBuild().textAssembly, kept, nobody);
  StringSink expected;
  WriteLines(kept, expected);
  // Another file renamed over the name while the scan reads it (an
  // editor's save): the lines are the scan's file's all the same.
  test::WriteFileBytes(dir.Path("during.dwg"), test::LargeDrawing(2000));
  DrawingLoad::SetHeaderReadHook([&] { std::filesystem::rename(dir.Path("during.dwg"), drawing); });
  Select(drawing);
  DrawingLoad::SetHeaderReadHook({});
  EXPECT_TRUE(errors.shown.empty());
  ASSERT_TRUE(form1->LogView1->isVisible());
  EXPECT_EQ(form1->Session().Log().size(), 0u);  // nothing of it kept as text
  {
    const LogLines& lines = form1->Session().Lines();
    ASSERT_EQ(lines.size(), kept.size());
    std::size_t differing = 0;
    for (std::uint64_t line = 0; line < lines.size(); line += 7) differing += lines.Line(line) != kept[line];
    EXPECT_EQ(differing, 0u);
  }
  test::WriteFileBytes(drawing, test::LargeDrawing(160000));
  Select(drawing);
  ASSERT_TRUE(form1->LogView1->isVisible());

  test::WriteFileBytes(dir.Path("other.dwg"), test::LargeDrawing(1000));
  std::filesystem::rename(dir.Path("other.dwg"), drawing);
  dialogs.answers.push_back(QString::fromStdString(dir.Path("log.txt")));
  form1->Button2->click();
  EXPECT_TRUE(errors.shown.empty());
  EXPECT_TRUE(test::ReadFileBytes(dir.Path("log.txt")) == expected.text);

  Select(drawing);  // the new file, then changed where it lies
  ASSERT_TRUE(form1->LogView1->isVisible() || form1->Memo1->isVisible());
  test::WriteFileBytes(drawing, test::LargeDrawing(160000));
  Select(drawing);
  ASSERT_TRUE(form1->LogView1->isVisible());
  {
    std::ofstream grow(drawing, std::ios::app | std::ios::binary);
    grow << std::string(16, '\0');
  }
  const std::uint64_t last = form1->Session().Lines().size() - 1;
  form1->LogView1->SelectLines(last, 1);  // far from what was read: read now, from the changed file
  form1->LogView1->repaint();
  const std::string said = drawing + " has changed on disk since it was opened: open it again";
  EXPECT_EQ(form1->LogView1->findChild<QLabel*>()->text(), QString::fromStdString(said));
  dialogs.answers.push_back(QString::fromStdString(dir.Path("again.txt")));
  form1->Button2->click();
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(errors.shown[0].toStdString(), "Tarnwick | " + said + ".");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("again.txt")));
  dialogs.answers.push_back(QStringLiteral("no such text"));  // a search says so too, not "not found"
  form1->FindAction()->trigger();
  ASSERT_EQ(errors.shown.size(), 2u);
  EXPECT_EQ(errors.shown[1].toStdString(), "Tarnwick | " + said + ".");
}

TEST_F(DrawingLoadTest, ALongRecordLogIsShownReadOnlyAndStillLinksFindsAndSaves) {
  const std::string drawing = dir.Path("large.dwg");
  test::WriteFileBytes(drawing, test::LargeDrawing(160000));
  Select(drawing);
  const LogLines& log = form1->Session().Lines();
  ASSERT_GT(log.size(), 250000u);
  EXPECT_TRUE(form1->LogView1->isVisible());
  EXPECT_FALSE(form1->Memo1->isVisible());
  EXPECT_EQ(form1->LogView1->geometry(), QRect(40, 120, 377, 209));

  // A pick selects the element's lines; a line chosen in the log highlights its element.
  const auto& elements = form2->Model().Elements();
  const std::size_t picked = elements.size() - 5;
  emit form2->elementPicked(picked);
  EXPECT_EQ(form1->LogView1->CurrentLine(), form2->Model().LogSpanOf(picked).first);
  EXPECT_EQ(form1->LogView1->SelectionCount(), form2->Model().LogSpanOf(picked).count);
  emit form1->LogView1->currentLineChanged(form2->Model().LogSpanOf(3).first);
  QApplication::processEvents();
  EXPECT_EQ(form2->Highlighted(), 3u);

  // Find goes on from the caret, wraps, and says so.
  dialogs.answers.push_back(QStringLiteral("net_999_clock"));
  form1->FindAction()->trigger();
  ASSERT_TRUE(form1->LogView1->CurrentLine());
  EXPECT_NE(log.Line(*form1->LogView1->CurrentLine()).find("NET_999_CLOCK_IN"), std::string_view::npos);
  EXPECT_EQ(form2->Highlighted(), form2->Model().ElementAtLogLine(*form1->LogView1->CurrentLine()));
  form1->FindNextAction()->trigger();
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("\"net_999_clock\": search went on from the start"));
  dialogs.answers.push_back(QStringLiteral("no such text"));
  form1->FindAction()->trigger();
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("\"no such text\" not found"));
  // With the drawing window closed, a box says so instead; nothing else happens.
  form2->hide();
  form1->FindNextAction()->trigger();
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(errors.shown[0], QStringLiteral("Tarnwick | \"no such text\" not found"));
  errors.shown.clear();
  form2->show();
  // Zoom to selection with nothing selected says so, and keeps the view.
  form2->Highlight(std::nullopt, false);
  const std::optional<ViewRect> before = form2->View();
  form2->ZoomToSelection();
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("Nothing selected: click an element first"));
  EXPECT_EQ(form2->View(), before);

  // "Save Memo Text" saves what the view shows: the record log, the bytes
  // of a scan that kept it (the window's reads it again from the drawing).
  dialogs.answers.push_back(QString::fromStdString(dir.Path("log.txt")));
  form1->Button2->click();
  RecordLog kept;
  ScanListener nobody;
  ScanDrawingFile(drawing, TarnwickBuild().textAssembly, kept, nobody);
  StringSink expected;
  WriteLines(kept, expected);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("log.txt")), expected.text);

  // Edit puts the log into the text box after all.
  form1->LogView1->EditButton()->click();
  test::WaitUntilDone(*form1);
  EXPECT_TRUE(form1->Memo1->isVisible());
  EXPECT_FALSE(form1->LogView1->isVisible());
  EXPECT_EQ(form1->Memo1->document()->blockCount(), static_cast<int>(log.size()));
  EXPECT_TRUE(errors.shown.empty());
}

// "Edit" fills the text box a slice at a time: the windows answer meanwhile
// (and drop what is meant for them), Esc leaves the read-only view as it was,
// and the box ends holding what a bulk fill gives, opened where the reader
// was in the log: the same line on top, the picked element's lines selected.
TEST_F(DrawingLoadTest, EditFillsTheTextBoxBesideTheWindowsAndOpensItWhereTheReaderWas) {
  DrawingBytes bytes;
  bytes.Header(4000, 3000);
  for (int i = 0; i < 135000; ++i) {
    bytes.Line(static_cast<std::int16_t>(i % 3000), static_cast<std::int16_t>(i % 2000), 7, 0);
    // Tarnwick keeps a text's CR and LF: one log line, several of the box's lines.
    if (i % 997 == 0) bytes.Text(5, 5, 0, "A\r\nB\rC\nD\r");
    if (i % 997 == 500) bytes.Text(5, 5, 0, std::string(200, 'W'));  // a line wider than the box
  }
  Select(bytes.WriteTo(dir.Path("long.dwg")));
  const LogLines& log = form1->Session().Lines();
  ASSERT_GT(log.size(), 250000u);
  ASSERT_TRUE(form1->LogView1->isVisible());
  const std::size_t picked = form2->Model().Elements().size() * 3 / 4;
  form2->Highlight(picked, false);  // as a click on it does
  emit form2->elementPicked(picked);
  const LogSpan span = form2->Model().LogSpanOf(picked);
  // Scrolled across a little, as a reader of long lines is.
  for (QScrollBar* bar : form1->LogView1->findChildren<QScrollBar*>()) {
    if (bar->orientation() == Qt::Horizontal) bar->setValue(40);
  }
  ASSERT_EQ(form1->LogView1->ScrolledAcross(), 40);
  const std::uint64_t top = form1->LogView1->TopLine();
  ASSERT_GT(top, 1000u);
  ASSERT_EQ(form1->LogView1->CurrentLine(), span.first);
  form2->show();
  const QString summary = form2->StatusLine()->text();
  ASSERT_FALSE(summary.isEmpty());

  // The panel, and with it the input below, comes before the fill's first
  // slice, however quick the machine.
  form1->Progress()->SetShowAfter(std::chrono::milliseconds(0));
  int waits = 0;
  bool cancel = true;
  QObject::connect(form1->Progress(), &ScanProgress::waiting, form1.get(), [&] {
    ++waits;
    Click(form1->Button1, QPointF(5, 5));  // dropped: no open dialog
    if (cancel) Key(form1->LogView1, Qt::Key_Escape);
  });
  form1->LogView1->EditButton()->click();
  test::WaitUntilDone(*form1);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(form1->LogView1->isVisible());
  EXPECT_FALSE(form1->Memo1->isVisible());
  EXPECT_TRUE(form1->Memo1->document()->isEmpty());
  EXPECT_EQ(form1->LogView1->TopLine(), top);
  EXPECT_EQ(form1->LogView1->CurrentLine(), span.first);
  EXPECT_EQ(form1->LogView1->SelectionCount(), span.count);

  cancel = false;
  form1->LogView1->EditButton()->click();
  test::WaitUntilDone(*form1);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(form2->StatusLine()->text().toStdString(), summary.toStdString());  // not the fill's last figure
  ASSERT_TRUE(form1->Memo1->isVisible());
  EXPECT_FALSE(form1->LogView1->isVisible());
  EXPECT_EQ(dialogs.offered.size(), 1u);  // the clicks on Select File meanwhile went nowhere
  QString whole;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (i) whole += QLatin1Char('\n');
    whole += Latin1Line(log, i);
  }
  QPlainTextEdit bulk;  // what one fill of the whole text gives
  bulk.setPlainText(whole);
  EXPECT_EQ(form1->Memo1->document()->blockCount(), bulk.document()->blockCount());
  EXPECT_TRUE(form1->Memo1->toPlainText() == bulk.toPlainText());  // not printed: megabytes
  EXPECT_FALSE(form1->Memo1->document()->isModified());
  EXPECT_FALSE(form1->Memo1->document()->isUndoAvailable());
  const QTextBlock topBlock = form1->Memo1->document()->findBlockByNumber(form1->Memo1->verticalScrollBar()->value());
  EXPECT_EQ(topBlock.text(), Latin1Line(log, top));
  QString selected;
  for (std::uint64_t line = span.first; line < span.first + span.count; ++line) {
    if (line > span.first) selected += QChar::ParagraphSeparator;
    selected += Latin1Line(log, line);
  }
  EXPECT_EQ(form1->Memo1->textCursor().selectedText(), selected);
  QApplication::processEvents();  // laid out and painted as the user sees it
  EXPECT_EQ(form1->Memo1->horizontalScrollBar()->value(), 40);
  EXPECT_EQ(form1->Memo1->verticalScrollBar()->value(), topBlock.blockNumber());
  EXPECT_EQ(form2->Highlighted(), picked);
  // The box's lines link to the picture as ever, past the texts that take several.
  form1->Memo1->setTextCursor(QTextCursor(topBlock));
  EXPECT_EQ(form2->Highlighted(), form2->Model().ElementAtLogLine(top));
  EXPECT_TRUE(errors.shown.empty());
}

TEST_F(DrawingLoadTest, AHighlightIsDrawnOverTheKeptPictureAndLeavesNoTrace) {
  Select(DrawingBytes().Header(100, 100).Line(10, 10, 80, 0).Component(20, 30, 40, 30, 1, 1).Line(50, 5, 0, 90)
             .WriteTo(dir.Path("a.dwg")));
  const QImage scanned = form2->Plotter().Surface().Image().copy();
  form2->Highlight(1, false);
  form2->Redraw();
  const QImage highlighted = form2->Plotter().Surface().Image().copy();
  EXPECT_NE(highlighted, scanned);
  form2->Highlight(2, false);
  form2->Redraw();
  form2->Highlight(1, false);
  form2->Redraw();
  EXPECT_EQ(form2->Plotter().Surface().Image(), highlighted);  // the other highlight left nothing behind
  form2->Highlight(std::nullopt, false);
  form2->Redraw();
  EXPECT_EQ(form2->Plotter().Surface().Image(), scanned);
  form2->SetView(ViewRect{0, 0, 50, 50});
  form2->Redraw();
  form2->SetView(std::nullopt);
  form2->Redraw();
  EXPECT_EQ(form2->Plotter().Surface().Image(), scanned);  // Home is the scan's own picture
}

// A large drawing's view is drawn behind: a key puts a picture of the new
// view on show at once (the last one moved and scaled), and the view's own
// picture follows, the same pixels as drawn at once; a step taken while one
// is drawn stops that one, and the last step's picture arrives.
TEST_F(DrawingLoadTest, ALargeDrawingsViewsAreDrawnBehindAndArriveExact) {
  Select(DrawingBytes().Raw(test::LargeDrawing(260000)).WriteTo(dir.Path("large.dwg")));
  ASSERT_GE(form2->Model().Elements().size(), DrawingView::kDrawnBehindFrom);
  form2->show();
  // Until the view's own picture is on show: its thread posts to the
  // windows' thread when it is there, which wakes this wait.
  const auto settle = [&] {
    while (form2->ViewPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
  };
  // What a view is, drawn at once on a plotter of its own.
  const auto drawnAtOnce = [&](const ViewRect& view) {
    SheetPlotter plotter(TarnwickBuild().paintBox);
    PlotDrawing(form2->Model(), view, plotter);
    return plotter.Surface().Image().copy();
  };
  // The first view drawn behind is held before it is drawn, so that the
  // preview is surely what is on show.
  test::Gate held;
  form2->SetBehindHook([&] { held.Wait(); });
  Key(form2.get(), Qt::Key_Plus);
  QApplication::processEvents();  // the step's redraw
  EXPECT_TRUE(form2->ViewPending());  // a preview on show meanwhile
  ASSERT_TRUE(form2->View().has_value());
  const ViewRect zoomed = *form2->View();
  const QImage preview = form2->Plotter().Surface().Image(), exact = drawnAtOnce(zoomed);
  EXPECT_NE(preview, exact);
  // Its axes are the new view's at once: outside the frame (and the edge
  // lines elements cross) it is the view's own picture; a sheet drawn full
  // inside the frame would show no step at all otherwise.
  const PlotFrame& frame = form2->Plotter().Graph().Frame();
  const QRect inside = QRect(frame.left + 1, frame.top, frame.right - frame.left, frame.bottom - frame.top).adjusted(-2, -2, 2, 2);
  int outsideDiffering = 0;
  for (int y = 0; y < preview.height(); ++y) {
    for (int x = 0; x < preview.width(); ++x) {
      outsideDiffering += !inside.contains(x, y) && preview.pixel(x, y) != exact.pixel(x, y);
    }
  }
  EXPECT_EQ(outsideDiffering, 0);
  EXPECT_TRUE(form2->ViewPending());
  held.Open();
  settle();
  form2->SetBehindHook({});
  ASSERT_FALSE(form2->ViewPending());
  EXPECT_EQ(form2->Plotter().Surface().Image(), drawnAtOnce(zoomed));

  // Steps on top of each other: only the last one's picture stays.
  Key(form2.get(), Qt::Key_Left);
  QApplication::processEvents();
  Key(form2.get(), Qt::Key_Plus);
  QApplication::processEvents();
  Key(form2.get(), Qt::Key_Down);
  QApplication::processEvents();
  const ViewRect last = *form2->View();
  settle();
  EXPECT_EQ(form2->Plotter().Surface().Image(), drawnAtOnce(last));

  // A highlight meanwhile stays on the view's own picture.
  Key(form2.get(), Qt::Key_Minus);
  QApplication::processEvents();
  const ViewRect out = *form2->View();
  std::vector<std::uint32_t> inView;
  form2->Model().ElementsIn({out.left, out.top, out.right, out.bottom}, inView);
  ASSERT_FALSE(inView.empty());
  form2->Highlight(inView[inView.size() / 2], false);
  settle();
  SheetPlotter plotter(TarnwickBuild().paintBox);
  PlotDrawing(form2->Model(), out, plotter);
  PlotElement(form2->Model(), plotter, inView[inView.size() / 2], QColor(0, 255, 255));
  const QImage highlighted = plotter.Surface().Image();
  QImage shown = form2->Plotter().Surface().Image();
  EXPECT_FALSE(form2->ViewPending());
  EXPECT_EQ(shown.pixelColor(0, 0), highlighted.pixelColor(0, 0));
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != highlighted.pixel(x, y);
  }
  EXPECT_LE(differing, 64);  // at most the small element's marker ring

  // Filling a larger window while zoomed: the picture on show meanwhile has
  // the new size (not the last picture's), and the view's own follows.
  form2->resize(form2->width() + 200, form2->height() + 120);
  form2->SetFillWindow(true);
  QApplication::processEvents();
  EXPECT_EQ(form2->Plotter().Surface().Image().size(), form2->PaintBox1()->size());
  settle();
  EXPECT_EQ(form2->Plotter().Surface().Image().size(), form2->PaintBox1()->size());
  EXPECT_FALSE(form2->ViewPending());
  form2->SetFillWindow(false);
  settle();

  // A plotter of its own draws a view as the window's plotter draws it at once.
  Select(DrawingBytes().Raw(test::LargeDrawing(3000)).WriteTo(dir.Path("small.dwg")));
  const ViewRect view{500, 400, 1700, 1300};
  form2->SetView(view);
  form2->Redraw();
  EXPECT_FALSE(form2->ViewPending());
  EXPECT_EQ(form2->Plotter().Surface().Image(), drawnAtOnce(view));
}

// On a screen of pixel ratio 2 the picture is drawn at its pixels, not
// doubled: the same as dwg2pads --scale 2, and exported so.
// The view commands: in the context menu with their keys, a marker round a
// highlight too small to see, zoom to it, fit every element, the sheet's edge.
TEST_F(DrawingLoadTest, ViewCommandsFindSmallAndFarElements) {
  Select(DrawingBytes().Header(1000, 600).Line(500, 300, 1, 0).Line(-400, 100, 50, 0).Line(100, 100, 800, 0)
             .WriteTo(dir.Path("a.dwg")));
  QStringList texts;
  for (QAction* action : form2->actions()) texts << action->text() + QLatin1Char('=') + action->shortcut().toString();
  EXPECT_EQ(texts.mid(0, 5).join(QLatin1Char(' ')),
            QStringLiteral("Whole sheet=Home Zoom in=+ Zoom out=- Fit all elements=F Zoom to selection=Z"));
  EXPECT_TRUE(texts.contains(QStringLiteral("Find...=Ctrl+F")));
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("a.dwg: 3 line items, 0 text items; nothing lost; 1 off the sheet"));

  // A line one unit long is under a pixel: highlighted, a cyan box of 9 x 9 pixels marks it.
  const QImage before = form2->Plotter().Surface().Image().copy();
  form2->Highlight(0, false);
  form2->Redraw();
  const QImage after = form2->Plotter().Surface().Image();
  const QPointF at = PixelOf(500.5, 300);
  int cyanFar = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (after.pixel(x, y) != before.pixel(x, y) && after.pixel(x, y) == qRgb(0, 255, 255) &&
          std::max(std::abs(x - at.x()), std::abs(y - at.y())) >= 4) {
        ++cyanFar;
      }
    }
  }
  EXPECT_GE(cyanFar, 24);  // the box's sides, about 4 pixels out

  form2->ZoomToSelection();
  QApplication::processEvents();
  ASSERT_TRUE(form2->View());
  EXPECT_LE(form2->View()->left, 500);
  EXPECT_GE(form2->View()->right, 501);
  EXPECT_LT(form2->View()->Width(), 20);

  // Fit all elements reaches the line off the sheet; the sheet's edge shows in the ring's colour.
  Key(form2.get(), Qt::Key_F);
  QApplication::processEvents();
  ASSERT_TRUE(form2->View());
  EXPECT_LE(form2->View()->left, -400);
  EXPECT_GE(form2->View()->right, 900);
  const ViewMapping mapping(form2->Plotter().Graph().Frame(), *form2->View());
  const PixelPosition edge = mapping.ToPixel(0, 300);
  const QImage fitted = form2->Plotter().Surface().Image();
  bool yellow = false;
  for (int dx = -1; dx <= 1; ++dx) yellow |= fitted.pixel(int(edge.x) + dx, int(edge.y)) == qRgb(255, 255, 0);
  EXPECT_TRUE(yellow);
}

// A larger window keeps the picture's fixed size unless "Fill window" is on;
// the record log grows with the main window.
TEST_F(DrawingLoadTest, FillWindowLetsThePictureFollowTheWindowAndTheLogGrows) {
  Select(DrawingBytes().Header(1000, 600).Line(100, 100, 800, 400).WriteTo(dir.Path("a.dwg")));
  const QImage fixed = form2->Plotter().Surface().Image().copy();
  const QSize box = form2->PaintBox1()->size();
  form2->resize(form2->width() + 300, form2->height() + 200);
  QApplication::processEvents();
  EXPECT_EQ(form2->PaintBox1()->size(), box);
  EXPECT_FALSE(form2->FillWindow());

  int remembered = 0;
  QObject::connect(form2.get(), &TForm2::fillWindowChanged, form2.get(), [&](bool fill) { remembered += fill ? 1 : 100; });
  Key(form2.get(), Qt::Key_W);
  QApplication::processEvents();
  EXPECT_TRUE(form2->FillWindow());
  EXPECT_EQ(remembered, 1);
  EXPECT_EQ(form2->PaintBox1()->width(), form2->width() - form2->PaintBox1()->x());  // the whole width
  EXPECT_GT(form2->PaintBox1()->height(), box.height() + 150);
  EXPECT_EQ(form2->Plotter().Surface().Image().size(), form2->PaintBox1()->size());
  EXPECT_GT(form2->Plotter().Graph().Frame().right, 100 + box.width());  // the frame follows
  // Picking follows the new mapping.
  const ViewMapping mapping(form2->Plotter().Graph().Frame(), WholeSheet(form2->Model().Sheet()));
  const PixelPosition middle = mapping.ToPixel(500, 300);
  EXPECT_EQ(form2->ElementAt(QPointF(middle.x, middle.y)), 0u);

  form2->SetFillWindow(false);
  QApplication::processEvents();
  EXPECT_EQ(form2->PaintBox1()->size(), box);
  EXPECT_EQ(form2->Plotter().Surface().Image(), fixed);  // the scan's own picture again

  // A smaller picture: texts take more of the sheet, and the index knows it,
  // so that a pick on a text's far end finds it.
  Select(DrawingBytes().Header(1000, 600).Text(100, 100, 0x20, "ABCDEFGHIJKLMNOPQRSTUVWXYZ").WriteTo(dir.Path("t.dwg")));
  form2->SetFillWindow(true);
  form2->resize(form2->width() - 500, form2->height() - 300);
  QApplication::processEvents();
  const DecodedElement& text = form2->Model().Elements()[0];
  const QRect drawn = form2->Plotter().TextBox(text.x, text.y, text.a, form2->Model().Text(text));
  EXPECT_EQ(form2->ElementAt(QPointF(drawn.right() - 1, drawn.center().y())), 0u);
  form2->SetFillWindow(false);

  const QRect memo = form1->Memo1->geometry();
  const QPoint button2 = form1->Button2->pos();
  form1->resize(form1->width() + 200, form1->height() + 100);
  EXPECT_EQ(form1->Memo1->geometry(), memo.adjusted(0, 0, 200, 100));
  EXPECT_EQ(form1->Button2->pos(), button2 + QPoint(0, 100));
}

// The real export dialog (not the scripted one): its title, the chosen type's
// extension added to a bare name, and a question before replacing a file.
TEST(ExportDialog, AddsTheTypesExtensionAndAsksBeforeReplacing) {
  test::TempDir dir;
  QtDialogRunner runner;
  const QString filter = QtFilter("PNG Pictures|*.png|SVG Pictures|*.svg|PDF Documents|*.pdf");
  // Acts in the dialog once it is up; `answer` then handles a question box, if any.
  const auto whenUp = [](std::function<void(QFileDialog&)> act, std::optional<QMessageBox::StandardButton> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, answer]() mutable {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (answer) box->button(*answer)->click();
        answer.reset();
        return;
      }
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog || !act) return;
      auto once = std::move(act);
      act = nullptr;
      once(*dialog);
    });
    QObject::connect(qApp, &QApplication::aboutToQuit, poll, &QObject::deleteLater);
    poll->start(10);
    return poll;
  };
  QString title;
  QTimer* poll = whenUp([&](QFileDialog& d) {
    title = d.windowTitle();
    // The user picks the type from the dialog's list.
    auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(types);
    types->setCurrentIndex(1);
    emit types->activated(1);
    emit types->textActivated(types->currentText());
    // The name typed, as a user would: selectFile would race the dialog's
    // listing of the folder, read on a thread of Qt's own.
    auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(dir.Path("picture")));
    QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
  }, std::nullopt);
  const auto first = runner.Run(nullptr, DialogKind::Export, filter, QString());
  delete poll;
  EXPECT_EQ(title, QStringLiteral("Export picture"));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, QString::fromStdString(dir.Path("picture.svg")));

  // Replacing a file is asked about in Qt's dialog (its own question box);
  // "Save File" and "Save Memo Text" keep their dialogs as they were: no question.
  for (const auto& [kind, asks] : {std::pair{DialogKind::Export, true}, std::pair{DialogKind::Save, false}}) {
    bool confirms = !asks;
    QTimer* p = whenUp([&](QFileDialog& d) {
      confirms = !d.testOption(QFileDialog::DontConfirmOverwrite);
      d.reject();
    }, std::nullopt);
    EXPECT_FALSE(runner.Run(nullptr, kind, filter, QString()));
    delete p;
    EXPECT_EQ(confirms, asks);
  }
}

// "Export picture..." to a .kicad_sch name writes the drawing as dwg2pads --kicad does.
TEST_F(DrawingLoadTest, TheWindowExportsTheKicadSchematicDwg2padsWrites) {
  const std::string drawing = dir.Path("s.dwg");
  test::WriteFileBytes(drawing, test::SampleSchematic());
  Select(drawing);
  dialogs.answers.push_back(QString::fromStdString(dir.Path("window.kicad_sch")));
  form1->ExportAction()->trigger();
  EXPECT_TRUE(errors.shown.empty());
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", "/dev/null", "--kicad", dir.Path("run.kicad_sch"), drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string written = test::ReadFileBytes(dir.Path("run.kicad_sch"));
  EXPECT_NE(written.find("(text \"74HC00\""), std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("window.kicad_sch")), written);
}

// Export writes the view on show at the size on show: with "Fill window" on
// in a window of 1500 x 900, the picture the window shows, pixel for pixel.
TEST_F(DrawingLoadTest, ExportWritesTheViewOnShowAtTheSizeOnShow) {
  const std::string drawing = dir.Path("s.dwg");
  test::WriteFileBytes(drawing, test::SampleSchematic());
  Select(drawing);
  form2->resize(1500, 900);
  form2->SetFillWindow(true);
  form2->Redraw();
  const QImage shown = form2->Plotter().Surface().Image();
  ASSERT_GT(shown.width(), 1400);
  EXPECT_EQ(form2->ShownBox().width, shown.width());
  dialogs.answers.push_back(QString::fromStdString(dir.Path("filled.png")));
  form1->ExportAction()->trigger();
  EXPECT_TRUE(errors.shown.empty());
  const QImage exported(QString::fromStdString(dir.Path("filled.png")));
  EXPECT_EQ(exported.size(), shown.size());
  EXPECT_EQ(exported.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("Saved ") + QString::fromStdString(dir.Path("filled.png")));
}

class HiDpi : public DrawingLoadTest {};

TEST_F(HiDpi, PicturesAreDrawnAtTheScreensPixels) {
  if (form2->devicePixelRatioF() != 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  const std::string drawing = dir.Path("s.dwg");
  test::WriteFileBytes(drawing, test::SampleSchematic());
  Select(drawing);
  const PaintBoxPlace& box = TarnwickBuild().paintBox;
  const QImage shown = form2->Plotter().Surface().Image();
  EXPECT_EQ(shown.size(), QSize(box.width * 2, box.height * 2));
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", "/dev/null", "--png", dir.Path("2.png"), "--scale", "2", drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(QImage(QString::fromStdString(dir.Path("2.png"))).convertToFormat(QImage::Format_RGB32),
            shown.convertToFormat(QImage::Format_RGB32));
  dialogs.answers.push_back(QString::fromStdString(dir.Path("export.png")));
  form1->ExportAction()->trigger();
  EXPECT_EQ(QImage(QString::fromStdString(dir.Path("export.png"))).size(), shown.size());
  EXPECT_TRUE(errors.shown.empty());
}

}  // namespace
}  // namespace dwg
