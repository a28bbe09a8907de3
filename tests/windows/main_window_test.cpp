// The main window and the drawing window, driven as a user would, with
// scripted dialogs and a captured error box.

#include "windows/main_window.h"

#include <QApplication>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QWheelEvent>
#include <QUrl>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <QTest>
#include <sys/stat.h>

#include <QFile>
#include <sys/sysmacros.h>


#include "session/drawing_session.h"
#include "scanner/byte_sink.h"
#include "support/drawing_bytes.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "windows/drawing_window.h"
#include "geometry/view_mapping.h"

namespace dwg {
namespace {

using test::DrawingBytes;

using test::CapturedErrors;
using test::ScriptedDialogs;

class MainWindowTest : public ::testing::Test {
 protected:
  void Start(const BuildSettings& build) {
    form1 = std::make_unique<TForm1>(build, dialogs, errors);
    form2 = std::make_unique<TForm2>(build.drawingWindow, build.paintBox);
    form1->SetDrawingWindow(form2.get());
    form1->show();
  }
  void Select(const std::optional<QString>& answer) {
    dialogs.answers.push_back(answer);
    form1->Button1->click();
    test::WaitUntilDone(*form1);
  }
  void SaveMemo(const std::optional<QString>& answer) {
    dialogs.answers.push_back(answer);
    form1->Button2->click();
  }
  void SavePads(const std::optional<QString>& answer) {
    dialogs.answers.push_back(answer);
    form1->Button3->click();
  }
  // The named controls in the order the Tab key visits them, from Memo1.
  std::vector<QWidget*> TabOrder() const {
    const std::vector<QWidget*> named = {form1->Memo1, form1->Edit1, form1->Button1, form1->Edit2,
                                         form1->Edit3, form1->Button3, form1->Button2, form1->Label1};
    std::vector<QWidget*> order;
    QWidget* w = form1->Memo1;
    do {
      if (std::find(named.begin(), named.end(), w) != named.end() && (w->focusPolicy() & Qt::TabFocus)) {
        order.push_back(w);
      }
      w = w->nextInFocusChain();
    } while (w != form1->Memo1);
    return order;
  }
  QString Path(const char* name) const { return QString::fromStdString(dir.Path(name)); }
  QString Drawing(const char* name, const DrawingBytes& bytes) const {
    return QString::fromStdString(bytes.WriteTo(dir.Path(name)));
  }
  std::string Saved(const char* name) const { return test::ReadFileBytes(dir.Path(name)); }
  // What dwg2pads writes for the same drawing: the record log with CR LF.
  std::string LogFileOf(const QString& drawing, const BuildSettings& build) const {
    DrawingSession session(build);
    session.Scan(drawing.toStdString());
    StringSink sink;
    WriteLines(session.Log(), sink);
    return sink.text;
  }

  test::TempDir dir;
  ScriptedDialogs dialogs;
  CapturedErrors errors;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
};

// The build's places are kept where they fit on the screen; a window that
// would run off it (1024 x 768; a scale factor of 2 on 1920 x 1200, 960 x 600
// to Qt) is moved, never resized, so that all of it, status line included,
// stays in reach.
TEST(WindowPlaces, AWindowIsMovedOntoTheScreenWhereItWouldNotFit) {
  const struct {
    WindowPlace wanted;
    QRect available;
    WindowPlace placed;
  } rows[] = {
      {{261, 43, 882, 651}, QRect(0, 0, 1920, 1040), {261, 43, 882, 651}},   // fits: kept
      {{261, 43, 882, 651}, QRect(0, 0, 1024, 740), {142, 43, 882, 651}},    // Quillon's at 1024 x 768
      {{33, 32, 920, 684}, QRect(0, 0, 1024, 740), {33, 32, 920, 684}},      // Tarnwick's fits there
      {{33, 32, 920, 684}, QRect(0, 0, 960, 580), {33, 0, 920, 684}},        // larger than the screen: from its top
      {{261, 43, 882, 651}, QRect(0, 0, 960, 580), {78, 0, 882, 651}},
      {{261, 43, 882, 651}, QRect(1920, 30, 1280, 994), {1920, 43, 882, 651}},  // a second screen's area
      {{-50, -20, 400, 300}, QRect(0, 0, 1024, 768), {0, 0, 400, 300}},
  };
  for (const auto& row : rows) {
    const WindowPlace placed = FitOnScreen(row.wanted, row.available);
    EXPECT_EQ(placed.left, row.placed.left) << row.wanted.left << " in " << row.available.width();
    EXPECT_EQ(placed.top, row.placed.top) << row.wanted.top << " in " << row.available.height();
    EXPECT_EQ(placed.width, row.wanted.width);
    EXPECT_EQ(placed.height, row.wanted.height);
  }
}

TEST_F(MainWindowTest, EachBuildStartsWithItsCaptionsTextsAndPlaces) {
  struct Row {
    const BuildSettings* build;
    const char* caption;
    const char* edit2;
    QPoint button2;
    QSize paintBox;
  };
  for (const Row& row : {Row{&QuillonBuild(), "Quillon", "", {152, 336}, {849, 585}},
                         Row{&TarnwickBuild(), "Tarnwick Converter", "Edit2", {40, 344}, {905, 641}}}) {
    Start(*row.build);
    EXPECT_EQ(form1->windowTitle(), QString::fromLatin1(row.caption));
    EXPECT_EQ(form1->Edit2->text(), QString::fromLatin1(row.edit2));
    EXPECT_EQ(form1->Edit3->text(), QString::fromLatin1(row.edit2).replace(QLatin1Char('2'), QLatin1Char('3')));
    EXPECT_EQ(form1->Button2->pos(), row.button2);
    EXPECT_EQ(form1->Memo1->toPlainText(), QString());
    EXPECT_EQ(form1->Edit1->text(), QString());
    EXPECT_EQ(form1->Memo1->geometry(), QRect(40, 120, 377, 209));
    EXPECT_EQ(form1->Edit1->geometry(), QRect(88, 80, 329, 22));
    EXPECT_EQ(form1->Button1->text(), QStringLiteral("Select File"));
    EXPECT_EQ(form1->Button3->text(), QStringLiteral("Save File"));
    EXPECT_EQ(form1->Button2->text(), QStringLiteral("Save Memo Text"));
    EXPECT_EQ(form1->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(QFontInfo(form1->Memo1->font()).fixedPitch());
    EXPECT_FALSE(form1->Memo1->isReadOnly());
    EXPECT_EQ(TabOrder(), (std::vector<QWidget*>{form1->Memo1, form1->Edit1, form1->Button1, form1->Edit2,
                                                  form1->Edit3, form1->Button3, form1->Button2}));
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("Drawing Graphics"));
    EXPECT_EQ(form2->PaintBox1()->size(), row.paintBox);
    EXPECT_EQ(form2->PaintBox1()->pos(), QPoint(0, 8));
  }
  EXPECT_EQ(form1->OpenDialog1().Filter(), QStringLiteral("Futurenet DWG Files (*.DWG *.dwg);;All Files (*)"));
  EXPECT_EQ(form1->SaveDialog1().Filter(), QStringLiteral("PADS ASCII Files (*.txt);;All Files (*)"));
}

TEST_F(MainWindowTest, SelectScansTheDrawingIntoTheLogAndShowsNameSizeAndPicture) {
  Start(QuillonBuild());
  const QString drawing = Drawing("a.dwg", DrawingBytes().Header(800, 600).Line(10, 20, 30, -5).Text(1, 2, 0, "x\xE9"));
  Select(drawing);
  EXPECT_EQ(form1->Edit1->text(), drawing);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("800"));
  EXPECT_EQ(form1->Edit3->text(), QStringLiteral("600"));
  const QStringList lines = form1->Memo1->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 83);
  EXPECT_EQ(lines[7], QStringLiteral("  7:     32        20"));
  EXPECT_EQ(lines[80], QStringLiteral("Line style 1 from 10,20 to 40,15"));
  EXPECT_EQ(lines[82], QStringLiteral("Text mode 0 height 1 rotation 0 at 1,2 = x?"));
  EXPECT_TRUE(form2->isVisible());
  EXPECT_TRUE(errors.shown.empty());
}

TEST_F(MainWindowTest, CancelScansTheSameDrawingAgainAndAMissingNameChangesNothing) {
  Start(TarnwickBuild());
  Select(std::nullopt);  // first use: an empty name, nothing happens
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("Edit2"));
  EXPECT_FALSE(form2->isVisible());

  const QString drawing = Drawing("a.dwg", DrawingBytes().Header(10, 10).Line(1, 1, 1, 1));
  Select(drawing);
  form2->hide();  // the user closes the drawing window
  Drawing("a.dwg", DrawingBytes().Header(20, 30));
  Select(std::nullopt);  // cancel: the previous name is scanned again, its changes seen
  EXPECT_EQ(dialogs.offered.back(), drawing);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("20"));
  EXPECT_EQ(form1->Memo1->toPlainText().count(QLatin1Char('\n')), 79);
  EXPECT_TRUE(form2->isVisible());

  form1->Memo1->setPlainText(QStringLiteral("typed by the user"));
  Select(Path("missing.dwg"));
  EXPECT_TRUE(errors.shown.empty());
  // A name that is there but cannot be opened as a drawing (a folder, a
  // FIFO) says so, and changes nothing either: the drawing on show stays.
  const QString fifo = Path("fifo.dwg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& unopenable : {QString::fromStdString(dir.Root().string()), fifo}) {
    Select(unopenable);
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown.back(), QStringLiteral("Tarnwick | Cannot open file ") + unopenable + QLatin1Char('.'));
    errors.shown.clear();
  }
  EXPECT_EQ(form1->Memo1->toPlainText(), QStringLiteral("typed by the user"));
  EXPECT_EQ(form1->Edit1->text(), drawing);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("20"));
  EXPECT_EQ(form2->Model().Sheet().y, 30);  // not a blank drawing
}

// A name on the command line, or a file dropped on either window, opens as
// "Select File" would; the open dialog offers it from then on.
TEST_F(MainWindowTest, ANamedOrDroppedDrawingOpensAsSelectFileWould) {
  Start(TarnwickBuild());
  form1->OpenDrawing(dir.Path("missing.dwg"));  // names no file: said as Select File says it, nothing else changes
  test::WaitUntilDone(*form1);
  EXPECT_EQ(errors.shown, std::vector<QString>{QStringLiteral("Tarnwick | Cannot open file ") + Path("missing.dwg") +
                                               QLatin1Char('.')});
  errors.shown.clear();
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("Edit2"));
  EXPECT_FALSE(form2->isVisible());

  const QString named = Drawing("named.dwg", DrawingBytes().Header(11, 12));
  form1->OpenDrawing(named.toStdString());
  test::WaitUntilDone(*form1);
  EXPECT_EQ(form1->Edit1->text(), named);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("11"));
  EXPECT_TRUE(form2->isVisible());
  Select(std::nullopt);  // the dialog offers the named drawing
  EXPECT_EQ(dialogs.offered.back(), named);

  const auto drop = [](QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
  };
  const std::string notUtf8 = DrawingBytes().Header(21, 22).WriteTo(dir.Path("caf\xE9.dwg"));
  const QString second = Drawing("second.dwg", DrawingBytes().Header(31, 32));
  const QUrl notUtf8Url(QStringLiteral("file://") + QString::fromLatin1(QByteArray::fromStdString(notUtf8).toPercentEncoding("/")));
  EXPECT_TRUE(drop(form1.get(), {notUtf8Url, QUrl::fromLocalFile(second)}));  // the first of several
  // Opened once the drop is delivered, not while Qt delivers it (the drag's
  // source would wait for the whole scan).
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("11"));
  QApplication::processEvents();
  test::WaitUntilDone(*form1);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("21"));
  EXPECT_TRUE(drop(form2.get(), {QUrl::fromLocalFile(second)}));  // the drawing window takes drops too
  QApplication::processEvents();
  test::WaitUntilDone(*form1);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("31"));

  EXPECT_FALSE(drop(form1.get(), {QUrl(QStringLiteral("https://example.com/a.dwg"))}));
  EXPECT_FALSE(drop(form2.get(), {}));
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("31"));
  EXPECT_TRUE(errors.shown.empty());
}

TEST_F(MainWindowTest, TheSummaryLineAndTheReportSayWhatTheScanLostAndLeadToItsLogLines) {
  Start(TarnwickBuild());
  EXPECT_FALSE(form1->ReportAction()->isEnabled());  // no scan, no report
  Select(Drawing("a.dwg", DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).Other(7, 0, 0, 0, 0).Text(1, 1, 0, "a\rb")
                              .Other(9, 0, 0, 0, 0)));
  EXPECT_EQ(form2->StatusLine()->text(),
            QStringLiteral("a.dwg: 1 line item, 1 text item; not converted: 2 other records; 1 text changed"));
  EXPECT_EQ(form2->PaintBox1()->pos(), QPoint(0, 8));  // the picture keeps its place
  EXPECT_TRUE(form2->actions().contains(form1->ReportAction()));
  EXPECT_EQ(form2->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_EQ(form1->ReportAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));

  form1->ReportAction()->trigger();
  ASSERT_TRUE(form1->Report()->isVisible());
  EXPECT_FALSE(form1->Report()->frameGeometry().intersects(form1->frameGeometry()));  // beside, not over the log
  QListWidget* findings = form1->Report()->Findings();
  ASSERT_EQ(findings->count(), 3);
  EXPECT_EQ(findings->item(0)->text(), QStringLiteral("record 1 at offset 96: other record of kind 7 not converted"));
  EXPECT_EQ(findings->item(1)->text(),
            QStringLiteral("record 2 at offset 112: text changed: \"a?b\", was \"a\\x0db\""));
  findings->setCurrentRow(1);  // the user picks the text
  EXPECT_EQ(form1->Memo1->textCursor().blockNumber(), 84);
  EXPECT_TRUE(form1->Memo1->textCursor().selectedText().startsWith(QStringLiteral("Text mode 0 height 1 rotation 0 at 1,1 = a")));
  findings->setCurrentRow(2);  // past the text's CR, which the box shows as a line break
  EXPECT_EQ(form1->Memo1->textCursor().blockNumber(), 86);
  EXPECT_EQ(form1->Memo1->textCursor().selectedText(), QStringLiteral("ID: 9 from 0,0 to 0,0"));

  Select(Drawing("b.dwg", DrawingBytes().Header(10, 10).Line(1, 1, 1, 1)));  // the open report follows the scan
  EXPECT_EQ(findings->count(), 0);
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("b.dwg: 1 line item, 0 text items; nothing lost"));
}

// The picture and the record log point at each other; the view zooms and pans.
TEST_F(MainWindowTest, PickingLinksThePictureAndTheRecordLogBothWays) {
  Start(TarnwickBuild());
  // Record 1 is a text whose bytes break Memo1's lines twice (CR LF, then CR).
  Select(Drawing("a.dwg", DrawingBytes().Header(100, 100).Line(10, 10, 80, 0).Text(20, 60, 0, "a\r\nb\rc")
                              .Other(7, 0, 0, 0, 0).Line(50, 20, 0, 60)));
  form2->Redraw();
  const auto& elements = form2->Model().Elements();
  ASSERT_EQ(elements.size(), 3u);
  const auto pixelOf = [&](double x, double y) {
    const ViewMapping mapping(form2->Plotter().Graph().Frame(),
                              form2->View().value_or(WholeSheet(form2->Model().Sheet())));
    const PixelPosition p = mapping.ToPixel(x, y);
    return QPointF(p.x, p.y);
  };
  const auto click = [&](QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, form2->PaintBox1()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, form2->PaintBox1()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form2->PaintBox1(), &press);
    QApplication::sendEvent(form2->PaintBox1(), &release);
  };

  click(pixelOf(50, 40));  // the last line: its two log lines are selected, after the text's extra blocks
  EXPECT_EQ(form2->Highlighted(), 2u);
  QTextCursor cursor = form1->Memo1->textCursor();
  const int lastLineBlock = static_cast<int>(form2->Model().LogSpanOf(2).first) + 2;
  EXPECT_EQ(form1->Memo1->document()->findBlock(cursor.selectionStart()).blockNumber(), lastLineBlock);
  EXPECT_EQ(form1->Memo1->document()->findBlock(cursor.selectionEnd()).blockNumber(), lastLineBlock + 1);
  EXPECT_TRUE(cursor.selectedText().startsWith(QStringLiteral("Line style 1 from 50,20 to 50,80")));

  const auto caretTo = [&](int block) {
    form1->Memo1->setTextCursor(QTextCursor(form1->Memo1->document()->findBlockByNumber(block)));
  };
  caretTo(static_cast<int>(form2->Model().LogSpanOf(1).first) + 2);  // the text's third block: still the text
  EXPECT_EQ(form2->Highlighted(), 1u);
  caretTo(static_cast<int>(form2->Model().LogSpanOf(0).first) + 1);
  EXPECT_EQ(form2->Highlighted(), 0u);
  caretTo(5);  // a header line
  EXPECT_FALSE(form2->Highlighted());
  click(pixelOf(5, 95));  // nothing near
  EXPECT_FALSE(form2->Highlighted());

  // Zoom about the cursor, pan with the keys, Home back to the whole sheet.
  QWheelEvent wheel(pixelOf(50, 40), form2->PaintBox1()->mapToGlobal(pixelOf(50, 40)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form2->PaintBox1(), &wheel);
  ASSERT_TRUE(form2->View());
  EXPECT_NEAR(form2->View()->Width(), 100 / 1.5625, 1e-9);
  const QPointF still = pixelOf(50, 40);
  EXPECT_NEAR(still.x(), wheel.position().x(), 1e-6);  // the point under the cursor stays put
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  const double leftBefore = form2->View()->left;
  QApplication::sendEvent(form2.get(), &right);
  EXPECT_GT(form2->View()->left, leftBefore);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(form2.get(), &home);
  EXPECT_FALSE(form2->View());

  // The status line follows every view change, the cursor held still.
  const QPointF at = pixelOf(50, 40);
  QMouseEvent move(QEvent::MouseMove, at, form2->PaintBox1()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(form2->PaintBox1(), &move);
  EXPECT_TRUE(form2->StatusLine()->text().contains(QStringLiteral("zoom 1.00"))) << form2->StatusLine()->text().toStdString();
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
  QApplication::sendEvent(form2.get(), &plus);
  QApplication::processEvents();  // the redraw is scheduled
  EXPECT_TRUE(form2->StatusLine()->text().contains(QStringLiteral("zoom 1.50"))) << form2->StatusLine()->text().toStdString();
  QApplication::sendEvent(form2.get(), &home);
  QApplication::processEvents();
  EXPECT_TRUE(form2->StatusLine()->text().contains(QStringLiteral("x 50, y 40   PADS 2500, 3000   zoom 1.00")))
      << form2->StatusLine()->text().toStdString();

  // Once the user edits the log, it no longer matches the picture: no linking.
  form1->Memo1->appendPlainText(QStringLiteral("a note"));
  caretTo(static_cast<int>(form2->Model().LogSpanOf(0).first));
  EXPECT_FALSE(form2->Highlighted());
}

TEST_F(MainWindowTest, ASelectedLogLineIsShownFromItsFirstCharacter) {
  Start(TarnwickBuild());
  Select(Drawing("a.dwg", DrawingBytes().Header(100, 100).Line(1, 1, 5, 5).Text(9, 9, 0, std::string(200, 'W'))));
  QScrollBar* across = form1->Memo1->horizontalScrollBar();
  emit form2->elementPicked(1);  // the long text, picked in the picture
  EXPECT_GT(across->maximum(), 0);
  EXPECT_EQ(across->value(), across->minimum());
  EXPECT_TRUE(form1->Memo1->textCursor().selectedText().startsWith(QStringLiteral("Text mode 0")));
}

TEST_F(MainWindowTest, FindMovesThroughTheLogWrappingAndHighlightsTheRecordFound) {
  Start(TarnwickBuild());
  Select(Drawing("a.dwg", DrawingBytes().Header(100, 100).Text(1, 1, 0, "NET5").Line(1, 1, 5, 5).Text(9, 9, 0, "NET5")));
  dialogs.answers.push_back(QStringLiteral("NET5"));
  form1->FindAction()->trigger();
  EXPECT_EQ(form1->Memo1->textCursor().blockNumber(), static_cast<int>(form2->Model().LogSpanOf(0).first));
  EXPECT_EQ(form1->Memo1->textCursor().selectedText(), QStringLiteral("NET5"));
  EXPECT_EQ(form2->Highlighted(), 0u);
  form1->FindNextAction()->trigger();
  EXPECT_EQ(form2->Highlighted(), 2u);
  form1->FindNextAction()->trigger();  // wraps to the first
  EXPECT_EQ(form2->Highlighted(), 0u);
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("\"NET5\": search went on from the start"));
  form1->FindPreviousAction()->trigger();  // and back round to the last
  EXPECT_EQ(form2->Highlighted(), 2u);
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("\"NET5\": search went on from the end"));
  for (QAction* action : {form1->FindAction(), form1->FindNextAction(), form1->FindPreviousAction()}) {
    EXPECT_TRUE(form2->actions().contains(action));  // the keys work over the picture too
  }
  dialogs.answers.push_back(QStringLiteral("NET6"));
  form1->FindAction()->trigger();
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("\"NET6\" not found"));
  EXPECT_EQ(form2->Highlighted(), 2u);  // nothing else changes
  dialogs.answers.push_back(QStringLiteral("NET5"));
  form1->FindAction()->trigger();
  EXPECT_EQ(form2->Highlighted(), 0u);
  EXPECT_EQ(dialogs.offered.front(), QString());  // the first Find offered nothing
  dialogs.answers.push_back(std::nullopt);  // a cancelled Find changes nothing
  form1->FindAction()->trigger();
  EXPECT_EQ(dialogs.offered.back(), QStringLiteral("NET5"));
  EXPECT_EQ(form2->Highlighted(), 0u);
}

// The usual keys, pressed in either window: Ctrl+O selects, Ctrl+S saves
// the PADS file, Ctrl+Shift+S the memo, and each save says so; F6 brings
// the other window to the front; the drawing window's context menu holds
// the main window's commands; Ctrl+Q ends both.
TEST_F(MainWindowTest, TheUsualKeysWorkInBothWindowsAndSavesSaySo) {
  Start(TarnwickBuild());
  // A key goes to the window the user is in: each is made the active one, as a click would.
  const auto activate = [](QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
  };
  ASSERT_TRUE(activate(form1.get()));
  const QString drawing = Drawing("keys.dwg", DrawingBytes().Header(40, 30).Line(1, 1, 5, 0).Text(2, 2, 0, "K"));
  dialogs.answers.push_back(drawing);
  QTest::keyClick(form1.get(), Qt::Key_O, Qt::ControlModifier);
  test::WaitUntilDone(*form1);
  ASSERT_TRUE(form2->isVisible());
  EXPECT_EQ(form1->Edit1->text(), drawing);
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("keys.dwg: 1 line item, 1 text item; nothing lost"));

  ASSERT_TRUE(activate(form2.get()));
  dialogs.answers.push_back(Path("keys.txt"));
  QTest::keyClick(form2.get(), Qt::Key_S, Qt::ControlModifier);  // from the drawing window
  EXPECT_EQ(Saved("keys.txt").substr(0, 20), "*PADS-POWERLOGIC-V4.");
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("Saved ") + Path("keys.txt"));
  dialogs.answers.push_back(Path("keys.log"));
  QTest::keyClick(form2.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Saved("keys.log").substr(0, 5), "  0: ");
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("Saved ") + Path("keys.log"));
  dialogs.answers.push_back(Path("second.dwg"));  // Ctrl+O from the drawing window too
  Drawing("second.dwg", DrawingBytes().Header(50, 60));
  QTest::keyClick(form2.get(), Qt::Key_O, Qt::ControlModifier);
  test::WaitUntilDone(*form1);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("50"));
  EXPECT_TRUE(errors.shown.empty());

  QStringList menu;
  for (QAction* action : form2->actions()) {
    if (!action->isSeparator() && !action->text().isEmpty()) menu << action->text();
  }
  for (const char* command : {"Select File...", "Save File...", "Save Memo Text...", "Export picture...",
                              "Conversion report...", "Show Main Window", "Quit"}) {
    EXPECT_TRUE(menu.contains(QString::fromLatin1(command))) << command << " " << menu.join(", ").toStdString();
  }
  int raised = 0;
  for (QAction* action : form2->actions()) {
    if (action->text() == QStringLiteral("Show Main Window")) {
      EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F6));
      QObject::connect(action, &QAction::triggered, [&raised] { ++raised; });
    }
  }
  QTest::keyClick(form2.get(), Qt::Key_F6);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(QTest::qWaitForWindowActive(form1.get()));  // the main window in front

  QTest::keyClick(form1.get(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form1->isVisible());
  EXPECT_FALSE(form2->isVisible());
}

// A file shorter than a header shows as what it is: its header cut short.
TEST_F(MainWindowTest, AFileShorterThanAHeaderSaysItsHeaderIsCutShort) {
  Start(TarnwickBuild());
  test::WriteFileBytes(dir.Path("notes.dwg"), "not a drawing");
  Select(Path("notes.dwg"));
  EXPECT_EQ(form2->StatusLine()->text(), QStringLiteral("notes.dwg: 0 line items, 0 text items; 1 header cut short"));
  form1->ReportAction()->trigger();
  ASSERT_GE(form1->Report()->Findings()->count(), 1);
  EXPECT_EQ(form1->Report()->Findings()->item(0)->text(),
            QStringLiteral("header: the header is cut short by the end of the file (67 bytes missing)"));
}

TEST_F(MainWindowTest, AFileThatCannotBeOpenedShowsTheErrorWithAFullStop) {
  Start(QuillonBuild());
  const QString drawing = Drawing("a.dwg", DrawingBytes().Header(10, 10));
  Select(drawing);
  const QString log = form1->Memo1->toPlainText();
  test::MakeUnixSocket(dir.Path("sock.dwg"));
  Select(Path("sock.dwg"));
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(errors.shown[0], QStringLiteral("Quillon | Cannot open file ") + Path("sock.dwg") + QLatin1Char('.'));
  // Nothing of the windows changes: the drawing on show stays, whole.
  EXPECT_EQ(form1->Memo1->toPlainText(), log);
  EXPECT_EQ(form1->Edit1->text(), drawing);
  EXPECT_EQ(form1->Edit2->text(), QStringLiteral("10"));
  EXPECT_EQ(form2->Model().Sheet().x, 10);
}

TEST_F(MainWindowTest, SaveMemoTextWritesTheLogOrTheEditWithCrLf) {
  Start(TarnwickBuild());
  const QString drawing = Drawing("a.dwg", DrawingBytes().Header(10, 10).Text(1, 2, 0, "\xE9\t"));
  Select(drawing);
  SaveMemo(Path("unedited.log"));
  EXPECT_EQ(Saved("unedited.log"), LogFileOf(drawing, TarnwickBuild()));  // 0xE9 saved as 0xE9

  form1->Memo1->selectAll();
  form1->Memo1->insertPlainText(QStringLiteral("first\nsecond \u00E9 \u20AC\n"));  // as typed
  SaveMemo(Path("edited.log"));
  EXPECT_EQ(Saved("edited.log"), "first\r\nsecond \xE9 ?\r\n");
  EXPECT_EQ(dialogs.offered.back(), Path("unedited.log"));
  SaveMemo(std::nullopt);  // cancel: nothing written
  EXPECT_EQ(Saved("edited.log"), "first\r\nsecond \xE9 ?\r\n");
}

TEST_F(MainWindowTest, SaveFileWritesThePadsFileAndBothSavesShareTheDialog) {
  Start(QuillonBuild());
  SavePads(Path("before.txt"));  // no scan yet: the empty frame
  EXPECT_EQ(Saved("before.txt"), "*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n*LINES*\r\n*END*");

  Select(Drawing("a.dwg", DrawingBytes().Header(100, 10).Line(2, 3, 4, -1)));
  SaveMemo(Path("shared"));
  SavePads(Path("shared"));  // offered the memo's name; replaces that file
  EXPECT_EQ(dialogs.offered.back(), Path("shared"));
  EXPECT_EQ(Saved("shared").substr(Saved("shared").size() - 5), "*END*");
  EXPECT_EQ(Saved("shared").find("NAME0 LINES 100 350 1 0\r\n"), 48u);
}

TEST_F(MainWindowTest, SaveErrorsShowTheirMessageAndKeepThePreviousFile) {
  Start(TarnwickBuild());
  Select(Drawing("a.dwg", DrawingBytes().Header(10, 10)));
  test::WriteFileBytes(dir.Path("keep.txt"), "previous");
  std::filesystem::permissions(dir.Path("keep.txt"), std::filesystem::perms::owner_read);
  SavePads(Path("keep.txt"));
  SaveMemo(Path("missing/out.txt"));
  const bool devices = ::mknod(dir.Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  if (devices) SaveMemo(Path("full"));

  std::vector<QString> expected = {
      QStringLiteral("Tarnwick | Cannot create file ") + Path("keep.txt") + QLatin1Char('.'),
      QStringLiteral("Tarnwick | Cannot create file ") + Path("missing/out.txt") + QLatin1Char('.')};
  if (devices) expected.push_back(QStringLiteral("Tarnwick | Stream write error."));
  EXPECT_EQ(errors.shown, expected);
  EXPECT_EQ(Saved("keep.txt"), "previous");
  EXPECT_TRUE(std::filesystem::is_character_file(dir.Path("full")) || !devices);
}

TEST_F(MainWindowTest, DoubleClickingThePictureChangesNoPixelAndClosingEndsBothWindows) {
  Start(QuillonBuild());
  Select(Drawing("a.dwg", DrawingBytes().Header(1000, 600).Line(10, 10, 500, 300).Text(100, 100, 0xE0, "X")));
  const QImage before = form2->PaintBox1()->grab().toImage();
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(form2->PaintBox1(), &click);
  EXPECT_EQ(form2->PaintBox1()->grab().toImage(), before);
  EXPECT_EQ(before.convertToFormat(QImage::Format_RGB32), form2->Plotter().Surface().Image());

  form1->close();
  EXPECT_FALSE(form2->isVisible());
}

}  // namespace
}  // namespace dwg
