#pragma once
// Closes the modal message boxes that a test makes the program open, the way a user would (Enter
// on the box), and records what each one showed. A box opened by mistake is closed as well, so a
// wrong box fails the test instead of hanging it.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace zorvane::test {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  Qt::WindowModality modality = Qt::NonModal;
  Qt::TextFormat format = Qt::AutoText;
  QWidget* owner = nullptr;
  QString copied;  // the clipboard after Ctrl+C on the box (when asked for)
};

class BoxCloser : public QObject {
 public:
  // copy: press Ctrl+C on each box before closing it and keep what the clipboard then holds.
  explicit BoxCloser(bool copy = false);

  const QList<SeenBox>& Seen() const { return seen_; }

 private:
  void Look();

  bool copy_;
  QTimer timer_;
  QList<QPointer<QMessageBox>> handled_;
  QList<SeenBox> seen_;
};

}  // namespace zorvane::test
