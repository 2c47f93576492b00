#include "Unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "AnalysisRun.h"
#include "Announcer.h"
#include "AnsiText.h"
#include "HandlerBoundary.h"
#include "MediaPlayerPane.h"
#include "MessageBoxes.h"
#include "PlayerSettings.h"
#include "QueuedInput.h"
#include "RunTexts.h"
#include "TMemo.h"
#include "WindowFont.h"
#include "WindowTexts.h"
#include "zorvane/BuildConfig.h"

namespace zorvane {

namespace {

// The stored layout, in pixels at 96 pixels per inch, for a font whose "0" is 12 pixels high.
constexpr int kDesignDpi = 96;
constexpr int kFontHeight = 12;
constexpr QPoint kFormPosition(231, 167);
constexpr QSize kClientSize(573, 398);
constexpr QRect kLabel1Bounds(12, 20, 61, 12);
constexpr QRect kEdit1Bounds(84, 16, 377, 20);
constexpr QRect kMemo1Bounds(12, 48, 549, 273);
constexpr QRect kWmp1Bounds(12, 328, 549, 61);
constexpr QRect kButton1Bounds(480, 12, 75, 25);
const QColor kLabel1Colour(0x00, 0x80, 0x00);
const QColor kMemo1Colour(0x00, 0x00, 0xFF);

// n × numerator / denominator, rounded to the nearest (halves away from zero).
int MulDiv(int n, int numerator, int denominator) {
  const long long product = static_cast<long long>(n) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

std::string MakeResultsHeader() {
  std::string stars;
  for (int i = 0; i < 20; ++i) stars += kHeaderStar;
  return std::string(kApplicationTitle) + "\r\n" + build::kPublisherUrl + "\r\n" + stars +
         "\r\n\r\n";
}

void PlaceControl(QWidget* control, const QRect& bounds, int measured) {
  auto scaled = [measured](int v) { return MulDiv(v, measured, kFontHeight); };
  control->move(scaled(bounds.left()), scaled(bounds.top()));
  control->setFixedSize(scaled(bounds.width()), scaled(bounds.height()));
}

// The run button's disabled bevel, drawn off screen as a press paints it, with the pointer over the
// button (a click) and away from it (a key): the style keeps each bevel it has drawn, and the
// press, which paints the disabled look before its request goes out, then only copies it. (Its
// caption is drawn from the glyphs at each paint; drawn here too, on this image, it took 3 MiB.)
void PrepareDisabledLook(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.state &= ~(QStyle::State_Enabled | QStyle::State_HasFocus);
  option.state |= QStyle::State_Raised;
  QImage scratch(button.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&scratch);
  for (const bool pointerOver : {false, true}) {
    option.state.setFlag(QStyle::State_MouseOver, pointerOver);
    button.style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &button);
  }
}

void SetColour(QWidget* control, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = control->palette();
  palette.setColor(role, colour);
  control->setPalette(palette);
}

}  // namespace

const std::string ResultsHeader = MakeResultsHeader();

TForm1::TForm1(ResponseScanner& scanner, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      scanner_(scanner) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(FromAnsi(kApplicationTitle));

  // Qt's own high-DPI scaling is off (see the application); the font follows the screen's dpi.
  const QScreen* screen = this->screen();
  const int dpi = screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : kDesignDpi;
  const QFont windowFont = WindowFont(MulDiv(kFontHeight, dpi, kDesignDpi));
  setFont(windowFont);

  QPalette formPalette = palette();
  formPalette.setColor(QPalette::Window, formPalette.color(QPalette::Button));
  setPalette(formPalette);
  setAutoFillBackground(true);

  Label1 = new QLabel(FromAnsi(kLabel1Caption), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  QFont labelFont = windowFont;
  labelFont.setBold(true);
  Label1->setFont(labelFont);
  SetColour(Label1, QPalette::WindowText, kLabel1Colour);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  // QLineEdit's default of 32767 characters would be a limit of its own.
  Edit1->setMaxLength(std::numeric_limits<int>::max());
  Label1->setBuddy(Edit1);  // screen readers name the address field after its label

  Memo1 = new TMemo(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  SetColour(Memo1, QPalette::Text, kMemo1Colour);
  Memo1->setAccessibleName(FromAnsi(kMemo1AccessibleName));

  wmp1 = new MediaPlayerPane(StoredPlayerSettings(), this);  // names itself wmp1

  Button1 = new QPushButton(FromAnsi(kButton1Caption), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setAutoDefault(false);
  Button1->setDefault(false);

  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Memo1);
  setTabOrder(Memo1, wmp1);

  ApplyScaledLayout();
  move(kFormPosition);  // the screen position is never scaled
  Edit1->setFocus();

  connect(Button1, &QPushButton::clicked, this, &TForm1::RunPressed);

  FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::ApplyScaledLayout() {
  // The layout was made for a "0" 12 pixels high in 宋体; a face that measures otherwise
  // rescales it. The Latin face's taller cell leaves the layout alone.
  const int measured = SongCellHeight(font());
  PlaceControl(Label1, kLabel1Bounds, measured);
  PlaceControl(Edit1, kEdit1Bounds, measured);
  PlaceControl(Memo1, kMemo1Bounds, measured);
  Memo1->SetLineStep(measured);  // as many lines as in 宋体, whatever the Latin face's line
  PlaceControl(wmp1, kWmp1Bounds, measured);
  // The player's controls follow the font's pixel height, as its texts and the style's sliders do.
  wmp1->ScaleControls(qreal(QFontInfo(font()).pixelSize()) / kFontHeight);
  PlaceControl(Button1, kButton1Bounds, measured);
  setFixedSize(MulDiv(kClientSize.width(), measured, kFontHeight),
               MulDiv(kClientSize.height(), measured, kFontHeight));
}

void TForm1::Button1Click() {
  const TMemo::Batch batch(*Memo1);
  AnalysisRun(*this, scanner_, requestSettings_);
}

void TForm1::RunPressed() {
  {
    const QScopedValueRollback<bool> running(running_, true);
    std::exception_ptr failure;
    listed_ = false;
    try {
      Button1Click();
    } catch (...) {
      // Reported after the input queued during the run: a close among that input would meet the
      // report's modal box and be lost.
      failure = std::current_exception();
    }
    HandleQueuedInput(*Button1);
    if (failure) CallHandler([&failure] { std::rethrow_exception(failure); });
    if (!failure && listed_) ShowOutcome();
  }
  if (std::exchange(closeAsked_, false)) close();
}

void TForm1::ShowOutcome() {
  // The results are what was asked for: the pane takes the focus (the button lost it while it
  // was disabled), named with what was found, and takes it anew, so that a screen reader says
  // the pane with its name now (with Qt 6.4 a changed name reaches it without its text).
  const QString name =
      FromAnsi(kMemo1AccessibleName) + FromAnsi(kOutcomeNameSeparator) + OutcomeText();
  Memo1->setAccessibleName(name);
  if (Memo1->hasFocus()) Memo1->clearFocus();
  Memo1->setFocus(Qt::OtherFocusReason);
  // The player's news (its song connecting, playing) waits until the pane has been said.
  Announcer::Instance().Wait(Announcer::SpeakingTime(name));
}

QString TForm1::OutcomeText() const {
  const std::size_t pictures = scanner_.PictureList ? scanner_.PictureList->size() : 0;
  const QString song = FromAnsi(songListed_ ? kOutcomeSong : kOutcomeNoSong);
  const QString found =
      pictures > 0 ? FromAnsi(kOutcomePictures).arg(pictures) : FromAnsi(kOutcomeNoPictures);
  return song + FromAnsi(kOutcomeSeparator) + found;
}

void TForm1::PrepareFirstRun() {
  QString text = FromAnsi(kSongSectionTitle) + FromAnsi(kPictureSectionTitle);
  for (char16_t c = u' '; c <= u'~'; ++c) text += QChar(c);
  Memo1->PrepareGlyphs(text);
  PrepareDisabledLook(*Button1);
}

void TForm1::FormCreate() { scanner_.PictureList = std::make_unique<StringList>(); }

void TForm1::FormClose() {
  scanner_.PictureList.reset();
  QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (running_) {
    closeAsked_ = true;
    event->ignore();
    return;
  }
  FormClose();
  QWidget::closeEvent(event);
}

std::string TForm1::AddressText() { return ToAnsi(Edit1->text()); }

void TForm1::ShowNotice(const std::string& message) { zorvane::ShowNotice(this, message); }

void TForm1::SetRunEnabled(bool enabled) {
  Button1->setEnabled(enabled);
  // The run holds the event loop until it ends: the disabled look is painted now or not at all.
  if (!enabled) Button1->repaint();
}

void TForm1::ClearResults() {
  scanner_.ResponseText.Clear();
  if (scanner_.PictureList) scanner_.PictureList->clear();
  Memo1->SetText(ResultsHeader);
  Memo1->setAccessibleName(FromAnsi(kMemo1AccessibleName));
  listed_ = true;
  songListed_ = false;
}

void TForm1::AddResultLine(std::string_view text) { Memo1->AppendLine(text); }

void TForm1::ExpectResults(std::size_t bytes) { Memo1->Reserve(bytes); }

void TForm1::PlayMedia(const std::string& address) {
  songListed_ = true;
  wmp1->PlayMedia(address);
}

}  // namespace zorvane
