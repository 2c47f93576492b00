#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "AnsiText.h"
#include "WindowTexts.h"

namespace zorvane {

namespace {

const QLatin1String kSeparator("---------------------------\n");
// Left of the screen's height for the window manager's frame round the box.
constexpr int kFrameRoom = 64;

QString ButtonName(const QAbstractButton* button) {
  QString name = button->text();
  // A mnemonic marker is not part of the name; "&&" stands for a literal ampersand.
  name.replace(QLatin1String("&&"), QString(QChar(0xE000)));
  name.remove(QLatin1Char('&'));
  name.replace(QChar(0xE000), QLatin1Char('&'));
  return name;
}

}  // namespace

SystemMessageBox::SystemMessageBox(Icon icon, const QString& caption, const QString& text,
                                   QWidget* parent)
    : QMessageBox(parent) {
  setIcon(icon);
  setWindowTitle(caption);
  setTextFormat(Qt::PlainText);
  setText(text);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // Orca 48 (with Qt 6.8 on Debian 13) says a box by its description, and without one only the
  // texts of three words or more: a Chinese message is one word to it. Orca 43 (Qt 6.4) says
  // the message itself and would say a description as well.
  setAccessibleDescription(text);
#endif
  setStandardButtons(QMessageBox::Ok);
  setDefaultButton(QMessageBox::Ok);
  setEscapeButton(QMessageBox::Ok);
}

QString SystemMessageBox::CopyText() const {
  QString copy = kSeparator + windowTitle() + QLatin1Char('\n') + kSeparator + text() +
                 QLatin1Char('\n') + kSeparator;
  const QList<QAbstractButton*> all = buttons();
  for (const QAbstractButton* button : all) copy += ButtonName(button) + QLatin1String("   ");
  return copy + QLatin1Char('\n') + kSeparator;
}

void SystemMessageBox::keyPressEvent(QKeyEvent* event) {
  // Qt does this for its message boxes on Windows only.
  if (event->matches(QKeySequence::Copy)) {
    QGuiApplication::clipboard()->setText(CopyText());
    event->accept();
    return;
  }
  QMessageBox::keyPressEvent(event);
}

void SystemMessageBox::showEvent(QShowEvent* event) {
  FitScreen();
  QMessageBox::showEvent(event);  // sizes the box to its layout and centres it
}

void SystemMessageBox::FitScreen() {
  const QScreen* shownOn = screen();
  auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (shownOn == nullptr || label == nullptr || grid == nullptr || label->parentWidget() != this) {
    return;
  }
  const QRect room = shownOn->availableGeometry();
  const int most = room.height() - kFrameRoom;
  // The box wraps a long text at least this wide (Qt's own limit for a message box's text).
  const int wrapWidth = std::min(room.width() / 2, 500);
  label->ensurePolished();
  const bool wraps = label->wordWrap();
  label->setWordWrap(true);
  const bool tooTall = label->heightForWidth(wrapWidth) > most / 2;
  label->setWordWrap(wraps);
  if (!tooTall) return;
  // The text goes into a frameless scroll area in its place, as tall as the rest of the box
  // leaves room for; the box then sizes itself to its layout as it does for any text.
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
  grid->removeWidget(label);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("textScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  label->setWordWrap(true);
  scroll->setWidget(label);
  scroll->setMinimumSize(wrapWidth + scroll->verticalScrollBar()->sizeHint().width(), 1);
  grid->addWidget(scroll, row, column, rows, columns);
  scroll->show();  // the box's other children are shown already
  grid->activate();
  scroll->setMinimumHeight(std::max(1, most - (grid->totalMinimumSize().height() - 1)));
  // The size the box takes from its layout comes from the scroll area's from now on.
  grid->invalidate();
}

QString WithFullStop(const QString& text) {
  if (!text.isEmpty() && text.back().unicode() > u'.') return text + QLatin1Char('.');
  return text;
}

void ShowNotice(QWidget* owner, const std::string& message) {
  SystemMessageBox box(QMessageBox::Information, FromAnsi(kNoticeCaption), FromAnsi(message),
                       owner);
  box.setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  box.exec();
}

void ShowErrorReport(const std::string& text) {
  SystemMessageBox box(QMessageBox::Critical, FromAnsi(kApplicationTitle),
                       WithFullStop(FromAnsi(text)));
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void ShowStartupFailureReport(const QString& kind, const std::string& text) {
  const QString message =
      FromAnsi(kStartupFailureText)
          .arg(kind, QCoreApplication::applicationName(), WithFullStop(FromAnsi(text)));
  SystemMessageBox box(QMessageBox::Critical, FromAnsi(kStartupFailureCaption), message);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace zorvane
