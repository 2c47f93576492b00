// The window's own texts in code page 936 and what the results pane shows of the lines it is
// given: line breaks, invalid bytes, read-only selecting and copying, scroll bars and long lines,
// its end after a long run.

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTest>
#include <string>

#include "BoxCloser.h"
#include "ResponseScanner.h"
#include "RunTexts.h"
#include "TMemo.h"
#include "TMemoForTests.h"
#include "WindowFixture.h"
#include "WindowTexts.h"
#include "zorvane/BuildConfig.h"

Q_DECLARE_METATYPE(std::string)

using namespace zorvane::test;

class ResultsPaneTest : public WindowTest {
  Q_OBJECT

 private slots:
  void systemTextsDecode_data();
  void systemTextsDecode();
  void labelAndButtonShowTheirCaptions();
  void resultLines_data();
  void resultLines();
  void resultsPaneShowsEndAndCopiesShownText();
  void typingChangesNothing();
  void scrollBarsAlwaysShown();
  void longLineIsNeverWrapped_data();
  void longLineIsNeverWrapped();
  void longRunShowsEnd();
  void millionPicturesAllListed();
};

void ResultsPaneTest::systemTextsDecode_data() {
  QTest::addColumn<std::string>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("notice caption") << std::string(zorvane::kNoticeCaption) << "提示";
  QTest::newRow("label") << std::string(zorvane::kLabel1Caption) << "Flash地址";
  QTest::newRow("button") << std::string(zorvane::kButton1Caption) << "确定";
  QTest::newRow("font") << std::string(zorvane::kWindowFontName) << "宋体";
  QTest::newRow("empty address") << std::string(zorvane::kEmptyAddressNotice)
                                 << "请输入该相册视频地址！";
  QTest::newRow("bad address") << std::string(zorvane::kBadAddressNotice) << "Flash地址错误！";
  QTest::newRow("song title") << std::string(zorvane::kSongSectionTitle)
                              << "〓〓 歌曲文件地址 〓〓";
  QTest::newRow("picture title") << std::string(zorvane::kPictureSectionTitle)
                                 << "〓〓 图片文件地址 〓〓";
  QTest::newRow("results header") << zorvane::ResultsHeader
                                  << QStringLiteral("Zorvane\r\n%1\r\n★★★★★★★★★★★★★★★★★★★★\r\n\r\n")
                                         .arg(QString::fromUtf8(zorvane::build::kPublisherUrl));
}

void ResultsPaneTest::systemTextsDecode() {
  QFETCH(std::string, bytes);
  QFETCH(QString, text);
  QStringDecoder decoder("GBK");
  const QString decoded = decoder.decode(QByteArray::fromStdString(bytes));
  QVERIFY(!decoder.hasError());
  QCOMPARE(decoded, text);
}

void ResultsPaneTest::labelAndButtonShowTheirCaptions() {
  QCOMPARE(form_->Label1->text(), QStringLiteral("Flash地址"));
  QCOMPARE(form_->Button1->text(), QStringLiteral("确定"));
}

void ResultsPaneTest::resultLines_data() {
  QTest::addColumn<std::string>("line");
  QTest::addColumn<QString>("shown");  // what the pane shows for it, below the header
  QTest::newRow("plain") << std::string("http://h/a.mp3") << "http://h/a.mp3\n";
  QTest::newRow("empty line") << std::string() << "\n";
  QTest::newRow("CR LF inside breaks the line") << std::string("a\r\nb") << "a\nb\n";
  QTest::newRow("lone CR is not shown") << std::string("a\rb") << "ab\n";
  QTest::newRow("lone LF is not shown") << std::string("a\nb") << "ab\n";
  QTest::newRow("LF CR is no break") << std::string("a\n\rb") << "ab\n";
  QTest::newRow("CR at the end") << std::string("a\r") << "a\n";
  QTest::newRow("code page 936") << Gbk("图片 ★") << "图片 ★\n";
  QTest::newRow("invalid byte") << std::string("a\x80\xff") << QString::fromUtf8("a€\uF8F5\n");
  QTest::newRow("markup stays text") << std::string("<b>x</b>") << "<b>x</b>\n";
}

void ResultsPaneTest::resultLines() {
  QFETCH(std::string, line);
  QFETCH(QString, shown);
  form_->ClearResults();
  const QString header = form_->Memo1->toPlainText();
  QCOMPARE(header, QStringLiteral("Zorvane\n%1\n★★★★★★★★★★★★★★★★★★★★\n\n")
                       .arg(QString::fromUtf8(zorvane::build::kPublisherUrl)));
  form_->AddResultLine(line);
  QCOMPARE(form_->Memo1->Text(), zorvane::ResultsHeader + line + "\r\n");
  QCOMPARE(form_->Memo1->toPlainText(), header + shown);
  // A line added after it starts a line of its own.
  form_->AddResultLine("next");
  QCOMPARE(form_->Memo1->toPlainText(), header + shown + "next\n");
}

void ResultsPaneTest::resultsPaneShowsEndAndCopiesShownText() {
  form_->ClearResults();
  for (int i = 0; i < 200; ++i) form_->AddResultLine("line " + std::to_string(i) + "\rx");
  QScrollBar* bar = form_->Memo1->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  QCOMPARE(bar->value(), bar->maximum());
  QCOMPARE(form_->Memo1->textCursor().position(), zorvane::CharacterCount(*form_->Memo1) - 1);
  QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));

  // Selecting and copying work from the keyboard.
  form_->Memo1->setFocus(Qt::TabFocusReason);
  QApplication::clipboard()->clear();
  QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form_->Memo1, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  QCOMPARE(copied, form_->Memo1->toPlainText());
  QVERIFY(copied.endsWith(QStringLiteral("line 198x\nline 199x\n")));
  QVERIFY(!copied.contains(u'\r'));
}

// Read-only: keys that would type, delete or paste change nothing.
void ResultsPaneTest::typingChangesNothing() {
  form_->ClearResults();
  form_->AddResultLine("line");
  const std::string before = form_->Memo1->Text();
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  form_->Memo1->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form_->Memo1, QStringLiteral("typed"));
  QTest::keyClick(form_->Memo1, Qt::Key_Return);
  QTest::keyClick(form_->Memo1, Qt::Key_Backspace);
  QTest::keyClick(form_->Memo1, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(form_->Memo1, Qt::Key_Delete);
  QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(form_->Memo1->Text(), before);
}

// Both scroll bars stay, whether the text needs them or not (an empty pane included).
void ResultsPaneTest::scrollBarsAlwaysShown() {
  form_->ClearResults();
  QVERIFY(form_->Memo1->horizontalScrollBar()->isVisible());
  QVERIFY(form_->Memo1->verticalScrollBar()->isVisible());
  form_->Memo1->SetText("");
  QVERIFY(form_->Memo1->horizontalScrollBar()->isVisible());
  QVERIFY(form_->Memo1->verticalScrollBar()->isVisible());
}

void ResultsPaneTest::longLineIsNeverWrapped_data() {
  QTest::addColumn<int>("words");
  QTest::newRow("laid out whole") << 100;  // 500 characters
  QTest::newRow("laid out in parts") << 2000;
}

// A line far wider than the pane, with blanks where a wrapping view would break it, stays one
// line: its last character is level with its first, and the pane scrolls sideways to it.
void ResultsPaneTest::longLineIsNeverWrapped() {
  QFETCH(int, words);
  std::string line;
  for (int i = 0; i < words; ++i) line += "word ";
  form_->ClearResults();
  form_->AddResultLine(line);
  zorvane::TMemo& memo = *form_->Memo1;
  const qsizetype start = memo.Length() - 1 - static_cast<qsizetype>(line.size());
  const QRect first = memo.PositionRect(start);
  memo.Select(memo.Length() - 2, memo.Length() - 2);  // shows the line's last character
  const QRect last = memo.PositionRect(memo.Length() - 2);
  QCOMPARE(last.top(), first.top());
  QVERIFY(memo.horizontalScrollBar()->maximum() > memo.viewport()->width());
  QVERIFY(memo.horizontalScrollBar()->value() > 0);
}

// More lines than the pane can show: after the run the pane shows its end.
void ResultsPaneTest::longRunShowsEnd() {
  std::string reply;
  for (int i = 0; i < 100; ++i) reply += "<p path=\"p" + std::to_string(i) + ".jpg\" />\r\n";
  StartServer({Exchange().Send(Ok(reply))});
  BoxCloser boxes;
  Run("http://h/p_many.swf");
  QVERIFY(boxes.Seen().isEmpty());
  QCOMPARE(scanner_.PictureList->size(), std::size_t{100});
  QVERIFY(form_->Memo1->toPlainText().endsWith(QStringLiteral("\np98.jpg\np99.jpg\n")));
  const QScrollBar* bar = form_->Memo1->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  QCOMPARE(bar->value(), bar->maximum());
  QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));
}

// An album of a million pictures: the pane shows every one, in order, and copies them exactly.
void ResultsPaneTest::millionPicturesAllListed() {
  constexpr int kPictures = 1'000'000;
  std::string reply = "<m song=\"" + kSong + "\" >\r\n";
  std::string pane =
      AlbumPane().substr(0, AlbumPane().find(PictureTitle()) + PictureTitle().size());
  for (int i = 0; i < kPictures; ++i) {
    // Now and then a Chinese one, and blanks round it.
    const std::string picture = "http://127.0.0.1:1/" + std::to_string(i) +
                                (i % 1000 == 7 ? Gbk(QStringLiteral("图")) : "") + ".jpg";
    reply += "<p path=\"" + std::string(i % 100 == 3 ? " " : "") + picture + "\" />\r\n";
    pane += picture + "\r\n";
  }
  StartServer({Exchange().Send(Ok(reply))});
  reply = {};
  BoxCloser boxes;
  Run("http://h/p_million.swf");
  QVERIFY(boxes.Seen().isEmpty());
  QCOMPARE(scanner_.PictureList->size(), std::size_t{kPictures});
  zorvane::TMemo& memo = *form_->Memo1;
  QCOMPARE(zorvane::BlockCount(memo), kPictures + 9);  // the empty line after the last break
  QString shown = Ungbk(pane);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QVERIFY(memo.toPlainText() == shown);
  memo.selectAll();
  memo.copy();
  QVERIFY(QApplication::clipboard()->text() == shown);
  QVERIFY(memo.viewport()->rect().contains(memo.cursorRect()));
}

ZORVANE_WINDOW_TEST_MAIN(ResultsPaneTest)

#include "ResultsPaneTest.moc"
