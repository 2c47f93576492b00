/*
 * Polls on a timer, which keeps firing inside the event loop of a blocking modal box, and there
 * records the box's state, optionally its Ctrl+C text, before pressing Enter to close it.
 */
#include "BoxCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace zorvane::test {

BoxCloser::BoxCloser(bool copy) : copy_(copy) {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &BoxCloser::Look);
  timer_.start();
}

void BoxCloser::Look() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible() || handled_.contains(box)) return;
  // Marked before any key is sent; a QPointer goes null with its box, so reused addresses count as
  // new.
  handled_.append(box);

  SeenBox seen;
  seen.caption = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  for (const QAbstractButton* button : box->buttons()) seen.buttons.append(button->text());
  seen.modality = box->windowModality();
  seen.format = box->textFormat();
  seen.owner = box->parentWidget();
  if (copy_) {
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    seen.copied = QApplication::clipboard()->text();
  }
  seen_.append(seen);
  QTest::keyClick(box, Qt::Key_Enter);
}

}  // namespace zorvane::test
