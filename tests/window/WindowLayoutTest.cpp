// The main window's layout and looks: each control's place, face, colour and tab position, the
// keys that do nothing, the accessible names, the address's glyphs and the window after a run.

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <string>

#include "BoxCloser.h"
#include "MediaPlayerPane.h"
#include "MessageBoxes.h"
#include "TMemo.h"
#include "WindowFixture.h"

using namespace zorvane::test;

namespace {

// One character drawn in black on white, cut to the columns that carry ink; every glyph stands on
// the same baseline, so a taller or lower shape stays different.
QImage GlyphImage(const QFont& font, QChar c) {
  const QFontMetrics metrics(font);
  QImage image(metrics.maxWidth() * 2, metrics.height(), QImage::Format_Grayscale8);
  image.fill(255);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(metrics.maxWidth() / 2, metrics.ascent(), QString(c));
  painter.end();
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 192) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  return right < left ? QImage() : image.copy(left, 0, right - left + 1, image.height());
}

// Pixels whose ink differs by more than a quarter of black, the narrower glyph padded with white.
int DifferingPixels(const QImage& a, const QImage& b) {
  const int width = std::max(a.width(), b.width());
  auto ink = [](const QImage& image, int x, int y) {
    return x < image.width() ? 255 - qGray(image.pixel(x, y)) : 0;
  };
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < width; ++x) differing += std::abs(ink(a, x, y) - ink(b, x, y)) > 64;
  }
  return differing;
}

// The control of the main window that holds focus (itself or one of its parts).
QString ControlOf(QWidget* form, QWidget* focus) {
  for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
    if (w->parentWidget() == form) return w->objectName();
  }
  return QString();
}

}  // namespace

class WindowLayoutTest : public WindowTest {
  Q_OBJECT

 private slots:
  void layout_data();
  void layout();
  void enterAndEscapeDoNotPressRun_data();
  void enterAndEscapeDoNotPressRun();
  void keyboardEntrySelectsAddress();
  void addressHasNoShortLimit();
  void iconAndToolkitTextsAreChinese();
  void everyControlIsNamed();
  void addressGlyphsAreDistinct_data();
  void addressGlyphsAreDistinct();
  void screenshotAfterRun();
};

void WindowLayoutTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<QPalette::ColorRole>("colourRole");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<int>("tabPosition");  // -1: not in the tab order

  const QColor windowText = QApplication::palette().color(QPalette::WindowText);
  const QColor buttonFace = QApplication::palette().color(QPalette::Button);
  QTest::newRow("Form1") << "Form1" << QRect(0, 0, 573, 398) << false << QPalette::Window
                         << buttonFace << -1;
  QTest::newRow("Label1") << "Label1" << QRect(12, 20, 61, 12) << true << QPalette::WindowText
                          << QColor(0x00, 0x80, 0x00) << -1;
  QTest::newRow("Edit1") << "Edit1" << QRect(84, 16, 377, 20) << false << QPalette::WindowText
                         << windowText << 0;
  QTest::newRow("Memo1") << "Memo1" << QRect(12, 48, 549, 273) << false << QPalette::Text
                         << QColor(0x00, 0x00, 0xFF) << 2;
  QTest::newRow("wmp1") << "wmp1" << QRect(12, 328, 549, 61) << false << QPalette::WindowText
                        << windowText << 3;
  QTest::newRow("Button1") << "Button1" << QRect(480, 12, 75, 25) << false << QPalette::WindowText
                           << windowText << 1;
}

void WindowLayoutTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(bool, bold);
  QFETCH(QPalette::ColorRole, colourRole);
  QFETCH(QColor, colour);
  QFETCH(int, tabPosition);

  // Focus at start, before any key: the address field.
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);

  QWidget* control = name == "Form1" ? form_.get() : form_->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  if (control == form_.get()) {
    QCOMPARE(form_->size(), geometry.size());
    QCOMPARE(form_->pos(), QPoint(231, 167));
    QCOMPARE(form_->minimumSize(), geometry.size());
    QCOMPARE(form_->maximumSize(), geometry.size());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Zorvane"));
    QVERIFY(form_->autoFillBackground());
  } else {
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->parentWidget(), form_.get());
  }

  // 宋体 at 12 pixels, its stand-in drawing the Chinese (not some fallback face) and the serif
  // face the Latin.
  const QFontInfo font(control->font());
  QCOMPARE(control->font().families(), QStringList({"Liberation Serif", "宋体"}));
  QCOMPARE(FaceOf(control->font(), QStringLiteral("地址")), QStringLiteral("AR PL UMing CN"));
  QCOMPARE(FaceOf(control->font(), QStringLiteral("example.org")),
           QStringLiteral("Liberation Serif"));
  QCOMPARE(font.pixelSize(), 12);
  QCOMPARE(font.bold(), bold);
  QCOMPARE(control->palette().color(colourRole), colour);

  // The tab order, walked with the keyboard from the address field.
  // The pane's own buttons count as the pane.
  QStringList order{ControlOf(form_.get(), QApplication::focusWidget())};
  for (int i = 0; i < 20 && (order.size() == 1 || order.back() != "Edit1"); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const QString control = ControlOf(form_.get(), QApplication::focusWidget());
    if (control != order.back()) order.append(control);
  }
  QCOMPARE(order, QStringList({"Edit1", "Button1", "Memo1", "wmp1", "Edit1"}));
  QCOMPARE(order.indexOf(name), tabPosition);
}

void WindowLayoutTest::enterAndEscapeDoNotPressRun_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  for (const char* focus : {"Edit1", "Button1", "Memo1"}) {
    QTest::addRow("Enter in %s", focus) << focus << int(Qt::Key_Return);
    QTest::addRow("keypad Enter in %s", focus) << focus << int(Qt::Key_Enter);
    QTest::addRow("Esc in %s", focus) << focus << int(Qt::Key_Escape);
  }
}

void WindowLayoutTest::enterAndEscapeDoNotPressRun() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  BoxCloser boxes;  // a pressed button would show the empty-address notice
  QSignalSpy clicks(form_->Button1, &QPushButton::clicked);
  QWidget* target = form_->findChild<QWidget*>(focus);
  target->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);
  QTest::keyClick(target, Qt::Key(key));
  QCOMPARE(clicks.count(), 0);
  QVERIFY(boxes.Seen().isEmpty());
  QVERIFY(form_->isVisible());
  QVERIFY(!form_->Button1->isDefault());
  QVERIFY(!form_->Button1->autoDefault());
}

void WindowLayoutTest::keyboardEntrySelectsAddress() {
  QTest::keyClicks(form_->Edit1, QStringLiteral("http://h/p_ab.swf"));
  QTest::keyClick(form_->Edit1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form_->Button1);
  QVERIFY(!form_->Edit1->hasSelectedText());
  QTest::keyClick(form_->Button1, Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);
  QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("http://h/p_ab.swf"));
}

void WindowLayoutTest::addressHasNoShortLimit() {
  // Far beyond QLineEdit's default limit of 32767 characters; Chinese to exercise the encoding.
  const QString address = QString(40000, QChar(u'地')) + QStringLiteral(".swf");
  form_->Edit1->setText(address);
  QCOMPARE(form_->Edit1->text().size(), address.size());
  const std::string bytes = form_->AddressText();
  QCOMPARE(bytes.size(), std::size_t{80004});
  QCOMPARE(bytes.substr(0, 2), std::string("\xb5\xd8"));
  QCOMPARE(bytes.substr(80000), std::string(".swf"));
}

void WindowLayoutTest::iconAndToolkitTextsAreChinese() {
  const QIcon icon = QApplication::windowIcon();
  QVERIFY(!icon.isNull());
  QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
  const QImage picture = icon.pixmap(32, 32).toImage();
  QCOMPARE(picture.size(), QSize(32, 32));

  // Qt's own texts come from its zh_CN translations.
  std::unique_ptr<QMenu> menu(form_->Edit1->createStandardContextMenu());
  QStringList actions;
  for (const QAction* action : menu->actions()) actions.append(action->text());
  QVERIFY2(actions.join(' ').contains(QStringLiteral("复制")), qPrintable(actions.join(' ')));
  QVERIFY2(actions.join(' ').contains(QStringLiteral("粘贴")), qPrintable(actions.join(' ')));
  zorvane::SystemMessageBox box(QMessageBox::Information, "c", "t");
  QCOMPARE(box.buttons().size(), 1);
  QCOMPARE(box.buttons().front()->text(), QStringLiteral("确定"));
}

// What a screen reader says for each control a person works (everything that takes the focus)
// and for the player's time text; tool tips on the player's own controls only.
void WindowLayoutTest::everyControlIsNamed() {
  const auto accessibleName = [](QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
  };
  QMap<QString, QString> names;
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus) {
      names.insert(widget->objectName(), accessibleName(widget));
    }
  }
  names.insert(QStringLiteral("timeLabel"),
               accessibleName(form_->findChild<QLabel*>(QStringLiteral("timeLabel"))));
  const QMap<QString, QString> expected{
      {QStringLiteral("Edit1"), QStringLiteral("Flash地址")},
      {QStringLiteral("Button1"), QStringLiteral("确定")},
      {QStringLiteral("Memo1"), QStringLiteral("分析结果")},
      {QStringLiteral("playPauseButton"), QStringLiteral("播放")},
      {QStringLiteral("stopButton"), QStringLiteral("停止")},
      {QStringLiteral("muteButton"), QStringLiteral("静音")},
      {QStringLiteral("seekSlider"), QStringLiteral("播放进度")},
      {QStringLiteral("volumeSlider"), QStringLiteral("音量")},
      {QStringLiteral("timeLabel"), QStringLiteral("播放时间 00:00 / 00:00")},
  };
  QCOMPARE(names, expected);

  for (const char* name :
       {"playPauseButton", "stopButton", "muteButton", "seekSlider", "volumeSlider"}) {
    auto* control = form_->wmp1->findChild<QWidget*>(QString::fromLatin1(name));
    QCOMPARE(control->toolTip(), accessibleName(control));
  }
  for (QWidget* control :
       {static_cast<QWidget*>(form_->Label1), static_cast<QWidget*>(form_->Edit1),
        static_cast<QWidget*>(form_->Memo1), static_cast<QWidget*>(form_->Button1)}) {
    QVERIFY2(control->toolTip().isEmpty(), qPrintable(control->objectName()));
  }
}

void WindowLayoutTest::addressGlyphsAreDistinct_data() {
  QTest::addColumn<int>("pixels");
  // The window's font at 96, 120 and 144 dpi.
  QTest::newRow("12 px") << 12;
  QTest::newRow("15 px") << 15;
  QTest::newRow("18 px") << 18;
}

// An address must keep l, 1, I and | apart, and 0 and O: in the window's font each pair of their
// glyphs differs in at least half as many pixels as the font is high.
void WindowLayoutTest::addressGlyphsAreDistinct() {
  QFETCH(int, pixels);
  QFont font = form_->Edit1->font();
  font.setPixelSize(pixels);
  const QString glyphs = QStringLiteral("l1I|0O");
  const QList<std::pair<QChar, QChar>> pairs{{u'l', u'1'}, {u'l', u'I'}, {u'1', u'I'}, {u'l', u'|'},
                                             {u'1', u'|'}, {u'I', u'|'}, {u'0', u'O'}};
  QStringList figures;
  bool distinct = true;
  for (const auto& [a, b] : pairs) {
    const QImage imageA = GlyphImage(font, a);
    const QImage imageB = GlyphImage(font, b);
    QVERIFY(!imageA.isNull() && !imageB.isNull());
    const int differing = DifferingPixels(imageA, imageB);
    figures.append(QStringLiteral("%1%2: %3").arg(a).arg(b).arg(differing));
    distinct = distinct && differing * 2 >= pixels;
  }
  qInfo("%d px, differing pixels per pair: %s", pixels, qPrintable(figures.join(", ")));
  QVERIFY2(distinct, qPrintable(figures.join(", ")));
}

void WindowLayoutTest::screenshotAfterRun() {
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  Run("http://h/p_ab.swf");
  QCOMPARE(form_->Memo1->Text(), AlbumPane());

  // Every character on show has a glyph in the window's faces: nothing renders as a box.
  QCOMPARE(FaceOf(form_->Memo1->font(), QStringLiteral("〓〓歌曲文件地址〓〓")),
           QStringLiteral("AR PL UMing CN"));
  const QFontMetrics metrics(form_->Memo1->font());
  const QString texts =
      form_->Memo1->toPlainText() + form_->Label1->text() + form_->Button1->text();
  for (const QChar c : texts) {
    if (c != u'\n') QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
  }

  const QImage shot = form_->grab().toImage();
  QCOMPARE(shot.size(), QSize(573, 398));
  const QString path = QStringLiteral(ZORVANE_SCREENSHOT_DIR "/MainWindow-after-run.png");
  QVERIFY(shot.save(path));
  // The label's green and the pane's blue ink are on the picture.
  auto hasInk = [&shot](const QRect& area, QRgb ink) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (shot.pixel(x, y) == ink) return true;
      }
    }
    return false;
  };
  QVERIFY(hasInk(form_->Label1->geometry(), qRgb(0x00, 0x80, 0x00)));
  QVERIFY(hasInk(form_->Memo1->geometry(), qRgb(0x00, 0x00, 0xFF)));
  qInfo("screenshot: %s", qPrintable(path));
}

ZORVANE_WINDOW_TEST_MAIN(WindowLayoutTest)

#include "WindowLayoutTest.moc"
