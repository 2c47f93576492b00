// The window's dpi rule and the player's controls under it, each run on an X display of the
// row's dpi (ctest names the row).

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <string>

#include "MediaPlayerPane.h"
#include "TMemo.h"
#include "WindowFixture.h"
#include "WindowFont.h"

using namespace zorvane::test;

class WindowScaleTest : public WindowTest {
  Q_OBJECT

 private slots:
  void dpiRule_data();
  void dpiRule();
  void playerControlsScale_data();
  void playerControlsScale();
};

void WindowScaleTest::dpiRule_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<int>("fontPixels");
  QTest::addColumn<int>("cell");  // 宋体's line height at that size: the layout's scale
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QList<QRect>>("controls");  // Label1, Edit1, Memo1, wmp1, Button1
  QTest::newRow("dpi96") << 96 << 12 << 12 << QSize(573, 398)
                         << QList<QRect>{{12, 20, 61, 12},
                                         {84, 16, 377, 20},
                                         {12, 48, 549, 273},
                                         {12, 328, 549, 61},
                                         {480, 12, 75, 25}};
  // 15-pixel font, "0" measures 15: everything × 15 / 12, rounded to the nearest pixel.
  QTest::newRow("dpi120") << 120 << 15 << 15 << QSize(716, 498)
                          << QList<QRect>{{15, 25, 76, 15},
                                          {105, 20, 471, 25},
                                          {15, 60, 686, 341},
                                          {15, 410, 686, 76},
                                          {600, 15, 94, 31}};
  // 18-pixel font, whose 宋体 cell is 20 pixels (AR PL UMing CN's at that size): × 20 / 12.
  QTest::newRow("dpi144") << 144 << 18 << 20 << QSize(955, 663)
                          << QList<QRect>{{20, 33, 102, 20},
                                          {140, 27, 628, 33},
                                          {20, 80, 915, 455},
                                          {20, 547, 915, 102},
                                          {800, 20, 125, 42}};
}

// Run under a desktop of the row's dpi (ctest names the row): the window applies the rule itself
// and Qt does not scale on top of it.
void WindowScaleTest::dpiRule() {
  QFETCH(int, dpi);
  QFETCH(int, fontPixels);
  QFETCH(int, cell);
  QFETCH(QSize, client);
  QFETCH(QList<QRect>, controls);
  QCOMPARE(qRound(form_->screen()->logicalDotsPerInchY()), dpi);
  QCOMPARE(form_->devicePixelRatioF(), 1.0);
  QCOMPARE(QFontInfo(form_->font()).pixelSize(), fontPixels);
  QCOMPARE(QFontInfo(form_->Label1->font()).pixelSize(), fontPixels);
  QCOMPARE(QFontInfo(form_->Memo1->font()).pixelSize(), fontPixels);
  // The rule measures 宋体's cell; the Latin face's taller one changes nothing.
  QCOMPARE(QFontMetrics(zorvane::SongFace(form_->font())).height(), cell);
  QCOMPARE(zorvane::SongCellHeight(form_->font()), cell);  // as the window measures it
  // Noto CJK, a Chinese desktop's usual face, installed beside them changes none of it: the
  // Song-style stand-in draws the Chinese, the serif face the Latin.
  QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("Noto Serif CJK SC")),
           "fonts-noto-cjk (the run list) is not installed");
  QCOMPARE(FaceOf(form_->Button1->font(), form_->Button1->text()),
           QStringLiteral("AR PL UMing CN"));
  QCOMPARE(FaceOf(form_->Memo1->font(), QStringLiteral("example.org")),
           QStringLiteral("Liberation Serif"));
  QCOMPARE(form_->size(), client);
  QCOMPARE(form_->pos(), QPoint(231, 167));
  const QList<QWidget*> widgets{form_->Label1, form_->Edit1, form_->Memo1, form_->wmp1,
                                form_->Button1};
  for (qsizetype i = 0; i < widgets.size(); ++i) {
    QCOMPARE(widgets[i]->geometry(), controls[i]);
  }
  // The results pane steps its lines by 宋体's cell, as the layout does: the Latin face's taller
  // line leaves it as many lines as before (the pane keeps 4 pixels round its text).
  const zorvane::TMemo* pane = form_->Memo1;
  QCOMPARE(pane->verticalScrollBar()->pageStep(), (pane->viewport()->height() - 2 * 4) / cell);
  const QImage shot = form_->grab().toImage();
  QCOMPARE(shot.size(), client);
  QVERIFY(shot.save(QStringLiteral(ZORVANE_SCREENSHOT_DIR "/MainWindow-%1dpi.png").arg(dpi)));
}

void WindowScaleTest::playerControlsScale_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<double>("factor");  // the window's rule: the font's pixel height over 12
  QTest::newRow("dpi96") << 96 << 1.0;
  QTest::newRow("dpi144") << 144 << 1.5;
}

// Run under a desktop of the row's dpi (ctest names the row): the player's controls are the
// sizes they have at 96 dpi times the window's scale.
void WindowScaleTest::playerControlsScale() {
  QFETCH(int, dpi);
  QFETCH(double, factor);
  QCOMPARE(qRound(form_->screen()->logicalDotsPerInchY()), dpi);
  const auto scaled = [factor](int pixels) { return qRound(pixels * factor); };
  QWidget* pane = form_->wmp1;
  for (const char* name : {"playPauseButton", "stopButton", "muteButton"}) {
    auto* button = pane->findChild<QToolButton*>(QString::fromLatin1(name));
    QCOMPARE(button->size(), QSize(scaled(24), scaled(24)));
    QCOMPARE(button->iconSize(), QSize(scaled(16), scaled(16)));
    // The pixmap drawn fills the icon size (Qt never scales a pixmap up by itself).
    const QSize drawn = button->icon().actualSize(button->iconSize());
    QCOMPARE(std::max(drawn.width(), drawn.height()), button->iconSize().width());
  }
  auto* volume = pane->findChild<QSlider*>(QStringLiteral("volumeSlider"));
  QCOMPARE(volume->width(), scaled(80));
  for (QSlider* slider : {volume, pane->findChild<QSlider*>(QStringLiteral("seekSlider"))}) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    qInfo("%s: handle %dx%d, height %d", qPrintable(slider->objectName()), handle.width(),
          handle.height(), slider->height());
    // The style rounds 15 × 1.5 down.
    for (const int pixels : {handle.width(), handle.height(), slider->height()}) {
      QVERIFY2(std::abs(pixels - 15 * factor) < 1, qPrintable(slider->objectName()));
    }
  }
  for (const char* name : {"timeLabel", "statusLabel"}) {
    auto* label = pane->findChild<QLabel*>(QString::fromLatin1(name));
    QCOMPARE(QFontInfo(label->font()).pixelSize(), scaled(12));
  }
  QVERIFY(form_->grab().toImage().save(
      QStringLiteral(ZORVANE_SCREENSHOT_DIR "/PlayerControls-%1dpi.png").arg(dpi)));
}

ZORVANE_WINDOW_TEST_MAIN(WindowScaleTest)

#include "WindowScaleTest.moc"
