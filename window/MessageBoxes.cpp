#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include "AnsiText.h"
#include "WindowTexts.h"

namespace zorvane {

namespace {

const QLatin1String kSeparator("---------------------------\n");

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
